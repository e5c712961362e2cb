# The README's two commands: `make run` (install, build, start) and `make test` (install, build, every test
# in the optimised and the sanitizer builds).
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-default test-asan format

deps:
	./scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./scripts/run-game

test: deps test-default test-asan

test-default:
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

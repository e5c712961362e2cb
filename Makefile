# The README's two commands: `make run` (install, build, start) and `make test` (install, build, every test
# in the optimised and the sanitizer builds, the browser build included).
JOBS ?= $(shell nproc)

.PHONY: deps build run test web test-default test-asan format

deps:
	./scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./scripts/run-game

test: deps web test-default test-asan

# The browser build (build/web/play), which rummy-server serves at /play/ and the browser test plays.
web:
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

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

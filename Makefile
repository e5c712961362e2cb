# The README's two commands: `make run` (install, build, start) and `make test` (install, build, every test
# in the optimised and the sanitizer builds, the browser build included).
JOBS ?= $(shell nproc)

# Runs one stage of a command line and prints how long it took, so a slow stage shows in CI's log.
define timed
	@start=$$(date +%s); $(2) || exit $$?; echo "== stage $(1): $$(( $$(date +%s) - start )) s"
endef

.PHONY: deps build run test web test-default test-asan package format

deps:
	./scripts/install-deps

# Only what `run` starts: the game (its assets come with it) and rummy-server; tests and benchmarks wait
# for `make test`.
build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target rummy rummy-server

run: build
	./scripts/run-game

test: deps web test-default test-asan

# The browser build (build/web/play), which rummy-server serves at /play/ and the browser test plays.
web:
	$(call timed,web,cmake --preset web && cmake --build --preset web -j $(JOBS))

# The packages are built too, so that the test that installs them (as root, without systemd) has them.
test-default:
	$(call timed,default build,cmake --preset default && cmake --build --preset default -j $(JOBS) && cmake --build --preset default --target debs)
	$(call timed,default tests,ctest --preset default -j $(JOBS))

test-asan:
	$(call timed,sanitizer build,cmake --preset asan && cmake --build --preset asan -j $(JOBS))
	$(call timed,sanitizer tests,ctest --preset asan -j $(JOBS))

# Debian packages of the game and of rummy-server (with the browser build) in build/default/packages.
package: build web
	cmake --build --preset default -j $(JOBS) --target debs

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

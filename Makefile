# The two everyday commands: `make run` and `make test`.
# Reliability checks: `make test-asan` (the whole suite built with the
# address and undefined-behaviour sanitizers), `make test-asan-core` (the
# same for the Qt-free libraries and tools) and `make fuzz` (every fuzz
# target for FUZZ_SECONDS each).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Most tests wait on a reader's replies and time-outs rather than compute, so
# CTest runs more of them at once than there are cores.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 3 )))
FUZZ_SECONDS ?= 60
export JOBS TEST_JOBS FUZZ_SECONDS

.PHONY: deps configure build test run bench package clean test-asan test-asan-core fuzz

deps:
	scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS)

run: build
	scripts/run-demo.sh $(BUILD_DIR)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	scripts/run-benchmarks.sh $(BUILD_DIR)

# The Debian package (tagwright_VERSION_ARCH.deb) in the build folder.
package: build
	cd $(BUILD_DIR) && cpack

test-asan: deps
	scripts/run-sanitized-tests.sh build-asan

test-asan-core: deps
	scripts/run-sanitized-tests.sh build-asan-core -DTAGWRIGHT_BUILD_GUI=OFF

fuzz: deps
	scripts/run-fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD_DIR) build-asan build-asan-core build-fuzz

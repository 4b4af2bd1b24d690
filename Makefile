# The two set-up commands: `make run` and `make test`. Each installs what it needs.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

BUILD_PACKAGES := cmake ninja-build g++ libsimdjson-dev libgtest-dev libgmock-dev

.PHONY: all run test test-main build packages clean format

all: build

packages:
	@scripts/need-packages $(BUILD_PACKAGES)

$(BUILD)/build.ninja: | packages
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: packages $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# inputsynth-sim on this terminal: type commands, read replies; the trace goes to
# standard error.
run: build
	$(BUILD)/inputsynth-sim

# Every suite adds itself as a prerequisite of `test` (`test: test-NAME`).
test: test-main

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)

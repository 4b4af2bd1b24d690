# The two set-up commands: `make run` and `make test`. Each installs what it needs.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

BUILD_PACKAGES := cmake ninja-build g++ libsimdjson-dev libgtest-dev libgmock-dev
# inputsynth on an X display, and the private X server of its tests.
X11_PACKAGES := libx11-dev libxtst-dev libxrandr-dev libxi-dev xvfb

.PHONY: all run test test-main build packages clean format

all: build

packages:
	@scripts/need-packages $(BUILD_PACKAGES) $(X11_PACKAGES)

$(BUILD)/build.ninja: | packages
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: packages $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# inputsynth on the X display when DISPLAY names one that takes its events (the
# probe is inputsynth itself, on empty input); otherwise inputsynth-sim on this
# terminal. Type commands, read replies; the simulation's trace goes to standard error.
run: build
	@if [ -n "$$DISPLAY" ] && [ -x $(BUILD)/inputsynth ] && \
	    $(BUILD)/inputsynth < /dev/null | grep -q '"accessibility":true'; then \
	  echo "inputsynth on display $$DISPLAY" >&2; exec $(BUILD)/inputsynth; \
	else \
	  echo "inputsynth-sim (no X display to drive)" >&2; exec $(BUILD)/inputsynth-sim; \
	fi

# Every suite adds itself as a prerequisite of `test` (`test: test-NAME`).
test: test-main

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the X11 suite (test-main runs it too); each test says so when it must skip
# because Xvfb cannot start.
.PHONY: test-x11
test-x11: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L x11

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)

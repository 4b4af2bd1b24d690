# The two set-up commands: `make run` and `make test`. Each installs what it needs.
# Paths in recipes are relative to the clone or quoted, so a clone whose path holds
# blanks, quotes or `$` builds like any other, and nothing is written outside it.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Targets of `make build` (all when empty).
BUILD_TARGETS ?=
# Options of ctest in `make test-main`, e.g. CTEST_ARGS='-R Process'.
CTEST_ARGS ?=
UNAME := $(shell uname -s)
# Fetched sources, named relative to the clone (an absolute path here would split at
# a blank of the clone's path); CMake finds simdjson's there by itself.
DEPS := .deps
SIMDJSON_SOURCE := $(DEPS)/simdjson

# pkg-config finds the desktops' libraries.
BUILD_PACKAGES := cmake ninja-build g++ pkg-config libsimdjson-dev libgtest-dev libgmock-dev
# inputsynth on an X display, and the private X server of its tests; the tests type
# into xterm and switch layouts with setxkbmap.
X11_PACKAGES := libx11-dev libxtst-dev libxrandr-dev libxi-dev libxkbcommon-dev xvfb \
  xterm x11-xkb-utils xkb-data openbox
# Each desktop adds its packages here: `DESKTOP_PACKAGES += $(NAME_PACKAGES)`.
DESKTOP_PACKAGES := $(X11_PACKAGES)
# The toolkits of tests/clients/text_window.py, which the text tests type into.
TEXT_CLIENT_PACKAGES := python3-gi gir1.2-gtk-3.0 python3-pyqt5 qtwayland5 python3-tk
DESKTOP_PACKAGES += $(TEXT_CLIENT_PACKAGES)

# On macOS the Homebrew formulae stand for the Debian packages (scripts/need-packages)
# and the programs use Homebrew's simdjson; elsewhere simdjson's Debian source is
# fetched once into .deps/ and built in.
ifeq ($(UNAME),Darwin)
FETCH_SIMDJSON := true
PLATFORM_CMAKE_FLAGS := "-DCMAKE_PREFIX_PATH=$(shell brew --prefix 2>/dev/null)"
else
FETCH_SIMDJSON := scripts/fetch-simdjson
PLATFORM_CMAKE_FLAGS :=
endif

# Configures build folder $(2) from preset $(1) of CMakePresets.json, which holds each
# build's cache options, with cache options $(3) (scripts/configure).
configure = scripts/configure $(1) "$(2)" $(PLATFORM_CMAKE_FLAGS) $(CMAKE_FLAGS) $(3)
# ctest with the options of the presets' tests, in build folder $(1).
ctest-in = ctest --test-dir "$(1)" --output-on-failure -j $(JOBS)

.PHONY: all run test test-main build packages clean format

all: build

# Every package of the build and of every desktop in one go, so that a user who must
# ask root for them is told all of them at once; the fetches come after.
.PHONY: desktop-packages
packages: desktop-packages
	@$(FETCH_SIMDJSON) "$(SIMDJSON_SOURCE)"
desktop-packages:
	@scripts/need-packages $(BUILD_PACKAGES) $(DESKTOP_PACKAGES)

# The build of the sources as anyone builds them: no warning is made an error here
# (the builds of `make test` do that).
build: packages
	@$(call configure,default,$(BUILD))
	cmake --build "$(BUILD)" -j $(JOBS) $(if $(BUILD_TARGETS),--target $(BUILD_TARGETS))

# The program of this desktop (inputsynth on macOS, and on a Wayland compositor or an X
# display that takes its events), else inputsynth-sim with its trace on standard error;
# SIM=1 forces the simulator, LOG=1 adds --log, ARGS=... passes options. Standard output
# carries the replies alone. Only those two programs are built first.
run:
	@$(MAKE) --no-print-directory build BUILD_TARGETS=programs >&2
	@scripts/run "$(BUILD)" "$(SIM)" "$(LOG)" $(ARGS)

# Every suite adds itself here (`TEST_SUITES += test-NAME`), and the packages it needs
# to TEST_PACKAGES, so that a missing one is named with all the others before anything
# runs. `make test` runs each suite in turn in a copy of this clone under a path of a
# blank, a quote and `$` (TEST_COPY, kept from run to run), goes on past a failure,
# fails if anything outside the copy changed, and ends on one line, "N passed, N failed".
TEST_SUITES := test-main test-release test-asan test-fuzz test-setup
TEST_PACKAGES = $(BUILD_PACKAGES) $(DESKTOP_PACKAGES)
TEST_RECORDS = $(BUILD)/test-records
TEST_COPY = $(BUILD)/odd

# make would print its own "Error" line after the total; a failed run ends make by
# SIGPIPE instead, which neither make nor a shell reports, so the total stays the last
# line and the status is still a failure (plain exit 1 where SIGPIPE is ignored).
test:
	@scripts/need-packages $(TEST_PACKAGES)
	@SIMDJSON4_SOURCE="$$(cd "$(SIMDJSON4_SOURCE)" 2>/dev/null && pwd -P || echo "$(SIMDJSON4_SOURCE)")" \
	  scripts/test-suites --odd-path "$(TEST_COPY)" "$(TEST_RECORDS)" "$(MAKE)" $(TEST_SUITES) || \
	  { kill -PIPE $$PPID; exit 1; }

# The tests run from the ordinary build, which gets them back where it was configured
# without them (-DBUILD_TESTING=OFF): else ctest would find none and pass.
.PHONY: build-tests
build-tests: packages
	@if grep -qx 'BUILD_TESTING:BOOL=OFF' "$(BUILD)/CMakeCache.txt" 2>/dev/null; then \
	  echo "make: $(BUILD) was configured without tests; turning them on"; \
	  $(call configure,default,$(BUILD),-DBUILD_TESTING=ON); \
	fi
	@$(MAKE) --no-print-directory build

test-main: build-tests
	$(call ctest-in,$(BUILD)) $(CTEST_ARGS)

# Only the X11 suite (test-main runs it too); each test says so when it must skip
# because Xvfb cannot start.
.PHONY: test-x11
test-x11: build-tests
	$(call ctest-in,$(BUILD)) -L x11

# A Release build of everything with warnings as errors, and its tests: what the
# optimizer alone warns about (GCC at -O3) must not wait for a user to find it.
RELEASE_BUILD ?= build-release

.PHONY: test-release
test-release: packages
	@$(call configure,release,$(RELEASE_BUILD))
	cmake --build "$(RELEASE_BUILD)" -j $(JOBS)
	$(call ctest-in,$(RELEASE_BUILD))

# What `make run` starts and says, for each desktop it may find; `make install` with a
# DESTDIR and PREFIX of blanks, quotes and `$`; that make test's check of what lies
# outside its copy fails on a write there; what scripts/need-packages asks of a Mac
# without Homebrew; that a desktop suite whose server cannot start fails make test;
# how scripts/configure makes a folder from a preset; and a copy of this
# clone under a path of blanks, a quote and `$`, beside folders that must stay as they
# are: it builds, passes tests, runs and cleans, touching nothing outside itself; the
# fetch script refuses every target outside its .deps/.
.PHONY: test-setup
test-setup: build
	@status=0; tests/setup/make_run.sh "$(BUILD)" "$(BUILD)/run-test" || status=1; \
	  tests/setup/make_install.sh "$(BUILD)/install-test" || status=1; \
	  tests/setup/outside_check.sh "$(BUILD)/outside-test" || status=1; \
	  tests/setup/mac_packages.sh "$(BUILD)/mac-packages-test" || status=1; \
	  tests/setup/strict_skips.sh "$(BUILD)" "$(BUILD)/strict-skips-test" || status=1; \
	  tests/setup/presets.sh "$(BUILD)/presets-test" || status=1; \
	  tests/setup/odd_path_clone.sh "$(BUILD)/setup-test" $(JOBS) || status=1; exit $$status

# The real inputsynth on this Mac's desktop, asked for by name only: `make test` never
# starts it on a Mac (it would act on the user's own desktop and raise the
# Accessibility prompt), and the macOS CI job runs this after `make test`.
.PHONY: test-mac-desktop
test-mac-desktop: build
ifeq ($(UNAME),Darwin)
	@tests/setup/mac_desktop.sh "$(BUILD)/inputsynth" "$(BUILD)/mac-desktop-test"
else
	@echo "test-mac-desktop: skipped, this is not a Mac (make test runs inputsynth on private desktops here)"
endif

format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# Every build folder that a target here makes; each desktop adds its own.
BUILD_DIRS = $(BUILD) $(RELEASE_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

clean:
	rm -rf $(foreach dir,$(BUILD_DIRS),"$(dir)")

# The program, its unit tests, its process tests and the corpus replay built against
# another simdjson, from that release's sources: by default the major version that a
# Mac gets from Homebrew, from the folder beside the clone. Skipped, saying so, where
# the folder is not there. The build folder is inside the clone. `make test` hands the
# folder on by its absolute path, since its suites run in a copy of the clone.
SIMDJSON4_SOURCE ?= ../shared/simdjson-4.6.7
SIMDJSON4_BUILD ?= build-simdjson4
SIMDJSON4_TARGETS := inputsynth-sim unit_tests process_tests fuzz_replay

TEST_SUITES += test-simdjson4
BUILD_DIRS += $(SIMDJSON4_BUILD)
.PHONY: test-simdjson4
test-simdjson4: packages
	@if [ ! -f "$(SIMDJSON4_SOURCE)/src/simdjson.cpp" ] && \
	    [ ! -f "$(SIMDJSON4_SOURCE)/singleheader/simdjson.cpp" ]; then \
	  echo "test-simdjson4: skipped, no simdjson source in $(SIMDJSON4_SOURCE) (SIMDJSON4_SOURCE=DIR names one)"; \
	else \
	  $(call configure,simdjson4,$(SIMDJSON4_BUILD),"-DINPUTSYNTH_SIMDJSON_SOURCE=$(SIMDJSON4_SOURCE)") && \
	  cmake --build "$(SIMDJSON4_BUILD)" -j $(JOBS) --target $(SIMDJSON4_TARGETS) && \
	  $(call ctest-in,$(SIMDJSON4_BUILD)) -L '^(unit|process|replay)$$'; \
	fi

# The desktop suites on today's desktops (docs/testing.md): a Debian 13 root made once in
# $(CURRENT_BUILD) (kept, made afresh when its package list changes), the project built
# there with warnings as errors and the X11, Wayland, GNOME and KDE tests run in it, its
# mounts in a namespace of their own that ends with the run. As root only; skipped,
# saying so, where debootstrap or the mirror is not there.
CURRENT_BUILD ?= $(BUILD)/current-desktops
CURRENT_LABELS ?= ^(x11|wayland|gnome|kde)$$
# A ctest -E pattern of cases to leave out there; none is.
CURRENT_EXCLUDE ?=
CURRENT_PACKAGES = make python3 $(BUILD_PACKAGES) $(DESKTOP_PACKAGES)
TEST_SUITES += test-current-desktops
ifneq ($(UNAME),Darwin)
TEST_PACKAGES += debootstrap
endif
.PHONY: test-current-desktops
test-current-desktops:
	@CTEST_ARGS=$(call quote-value,CTEST_ARGS)'$(if $(CURRENT_EXCLUDE), -E $(CURRENT_EXCLUDE))' \
	  scripts/current-desktops "$(CURRENT_BUILD)" $(JOBS) '$(CURRENT_LABELS)' \
	  $(sort $(CURRENT_PACKAGES))

# The Wayland desktop (docs/wayland.md): the client libraries, the protocol
# descriptions of wayland-protocols and of wlroots (fetched from its source package, a
# tar.bz2), and the headless sway and the terminal of its tests. `packages` and so every build
# install them (and Xwayland, for the X clients of the tests); without them the rest
# builds and the Wayland tests are left out.
WAYLAND_PACKAGES := libwayland-dev libxkbcommon-dev libwayland-bin wayland-protocols sway foot \
  xwayland bzip2
# Where cmake/wayland.cmake looks for them by default; the fetch writes nowhere else.
WLR_PROTOCOLS := $(DEPS)/wlr-protocols

.PHONY: wayland-protocols test-wayland
ifneq ($(UNAME),Darwin)
DESKTOP_PACKAGES += $(WAYLAND_PACKAGES)
endif
packages: wayland-protocols
wayland-protocols: desktop-packages
ifneq ($(UNAME),Darwin)
	@scripts/fetch-wlr-protocols "$(WLR_PROTOCOLS)"
endif

# The GNOME desktop (docs/gnome.md): sd-bus of libsystemd, and the headless mutter of
# its tests with its own dbus-daemon and PipeWire; without them the rest builds and the
# GNOME tests are left out (or skip, saying why).
GNOME_PACKAGES := libsystemd-dev libwayland-dev libxkbcommon-dev mutter pipewire dbus \
  gnome-shell ibus gir1.2-ibus-1.0 gir1.2-gtk-4.0 dconf-cli
ifneq ($(UNAME),Darwin)
DESKTOP_PACKAGES += $(GNOME_PACKAGES)
endif

# The KDE desktop (docs/kde.md): the client libraries, sd-bus of libsystemd and the
# Plasma protocol descriptions, and the headless KWin of its tests with its own
# dbus-daemon; without them the rest builds and the KDE tests are left out (or skip,
# saying why).
KDE_PACKAGES := libwayland-dev libxkbcommon-dev libwayland-bin wayland-protocols libsystemd-dev \
  plasma-wayland-protocols kwin-wayland dbus
ifneq ($(UNAME),Darwin)
DESKTOP_PACKAGES += $(KDE_PACKAGES)
endif

# Only the KDE suite (test-main runs it too).
.PHONY: test-kde
test-kde: build-tests
	cd "$(BUILD)" && ctest --output-on-failure -j 4 -L kde

# Only the GNOME suite (test-main runs it too).
.PHONY: test-gnome
test-gnome: build-tests
	cd "$(BUILD)" && ctest --output-on-failure -j 4 -L gnome

# Only the Wayland suite (test-main runs it too); each test says so when it must skip
# because sway cannot start.
test-wayland: build-tests
	$(call ctest-in,$(BUILD)) -L wayland

# The Wayland rows (docs/performance.md): actions per second into a headless sway
# and characters per second typed into foot, against wtype; part of `make bench`.
.PHONY: bench-wayland
bench: bench-wayland
bench-wayland: build
	@scripts/need-packages wtype
	@mkdir -p "$(BENCH_RESULTS)"
	@if [ -x "$(BUILD)/bench/wayland-bench" ]; then \
	  "$(BUILD)/bench/wayland-bench" "$(BUILD)/inputsynth" "$(BENCH_RESULTS)" | tee "$(BENCH_RESULTS)/wayland.md"; \
	else echo "bench-wayland: this build has no Wayland desktop"; fi

# The GNOME rows (docs/gnome.md): actions per second into a headless mutter and
# characters per second typed into a GTK3 text widget there; part of `make bench`.
.PHONY: bench-gnome
bench: bench-gnome
bench-gnome: build
	@mkdir -p "$(BENCH_RESULTS)"
	@if [ -x "$(BUILD)/bench/gnome-bench" ]; then \
	  "$(BUILD)/bench/gnome-bench" "$(BUILD)/inputsynth" "$(BENCH_RESULTS)" | tee "$(BENCH_RESULTS)/gnome.md"; \
	else echo "bench-gnome: this build has no GNOME desktop"; fi

# The KDE rows (docs/kde.md): actions per second into a headless KWin and characters
# per second typed into GTK3 and Qt5 text widgets there; part of `make bench`.
.PHONY: bench-kde
bench: bench-kde
bench-kde: build
	@mkdir -p "$(BENCH_RESULTS)"
	@if [ -x "$(BUILD)/bench/kde/kde-bench" ]; then \
	  "$(BUILD)/bench/kde/kde-bench" "$(BUILD)/inputsynth" "$(BENCH_RESULTS)" | tee "$(BENCH_RESULTS)/kde.md"; \
	else echo "bench-kde: this build has no KDE desktop"; fi

# SIGTERM to exit after long text, on the simulator, X11 and Wayland (docs/protocol.md,
# release guarantees); part of `make bench`.
.PHONY: bench-stop
bench: bench-stop
bench-stop: build
	@mkdir -p "$(BENCH_RESULTS)"
	@if [ -x "$(BUILD)/bench/stop-bench" ]; then \
	  "$(BUILD)/bench/stop-bench" "$(BUILD)/inputsynth" "$(BUILD)/inputsynth-sim" "$(BENCH_RESULTS)" | \
	    tee "$(BENCH_RESULTS)/stop.md"; \
	else echo "bench-stop: this build has no X11 desktop"; fi

# Benchmarks (docs/performance.md): per-command cost, throughput, start-up and the
# X11 row, printed as one table; the raw results stay in $(BUILD)/bench-results.
BENCH_PACKAGES := libbenchmark-dev xdotool
BENCH_RESULTS = $(BUILD)/bench-results

.PHONY: bench
bench:
	@scripts/need-packages $(BUILD_PACKAGES) $(DESKTOP_PACKAGES) $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory build
	@mkdir -p $(BENCH_RESULTS)
	$(BUILD)/bench/command_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
	  --benchmark_out=$(BENCH_RESULTS)/commands.json > $(BENCH_RESULTS)/commands.txt 2>&1
	@$(BUILD)/bench/inputsynth-bench --sim $(BUILD)/inputsynth-sim \
	  --parse-only $(BUILD)/bench/parse-only --trivial $(BUILD)/bench/trivial-c \
	  --trivial-cxx $(BUILD)/bench/trivial-cxx \
	  --inputsynth $(BUILD)/inputsynth --commands-json $(BENCH_RESULTS)/commands.json \
	  --work $(BENCH_RESULTS) | tee $(BENCH_RESULTS)/table.md

# The X11 text rows of `make bench` alone (docs/x11.md).
.PHONY: bench-x11-text
bench-x11-text:
	@scripts/need-packages $(BUILD_PACKAGES) $(DESKTOP_PACKAGES) $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory build
	@mkdir -p $(BENCH_RESULTS)
	@$(BUILD)/bench/inputsynth-bench --sim $(BUILD)/inputsynth-sim \
	  --parse-only $(BUILD)/bench/parse-only --trivial $(BUILD)/bench/trivial-c \
	  --inputsynth $(BUILD)/inputsynth --work $(BENCH_RESULTS) --only x11-text \
	  | tee $(BENCH_RESULTS)/x11-text.md

# Hostile input (docs/testing.md): the sanitizer build and the fuzz target run by
# `make test`, and `make fuzz`, `make stress`, `make lint`; each in a build of its own.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 20
FUZZ_JOBS ?= 1
FUZZ_PACKAGES := clang libclang-rt-14-dev
LINT_PACKAGES := clang-tidy cppcheck
# Those of the asan test preset. Leaks are checked where LeakSanitizer is, on Linux,
# where it is on by default; macOS has none.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: test-asan test-fuzz fuzz fuzz-run stress lint

# The library, the unit tests and the process tests with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report ends its test with a failure.
test-asan: packages
	@$(call configure,asan,$(ASAN_BUILD))
	cmake --build "$(ASAN_BUILD)" -j $(JOBS)
	$(SANITIZER_ENV) $(call ctest-in,$(ASAN_BUILD))

# libFuzzer over the whole loop for FUZZ_SECONDS (FUZZ_JOBS processes); new inputs
# go to $(FUZZ_BUILD)/corpus, findings to $(FUZZ_BUILD)/findings. With FUZZ_LOG its
# progress goes to that file, shown only when the fuzzer finds something.
FUZZ_LOG ?=

fuzz:
	@scripts/need-packages $(BUILD_PACKAGES) $(FUZZ_PACKAGES)
	@$(FETCH_SIMDJSON) "$(SIMDJSON_SOURCE)"
	@$(MAKE) --no-print-directory fuzz-run

fuzz-run:
	@$(call configure,fuzz,$(FUZZ_BUILD))
	cmake --build "$(FUZZ_BUILD)" --target fuzz_loop -j $(JOBS)
	@mkdir -p "$(FUZZ_BUILD)/corpus" "$(FUZZ_BUILD)/findings"
	@echo "fuzz_loop: $(FUZZ_SECONDS) s$(if $(FUZZ_LOG),; progress in $(FUZZ_LOG))"
	@$(SANITIZER_ENV) "$(FUZZ_BUILD)/fuzz_loop" -max_total_time=$(FUZZ_SECONDS) \
	  $(if $(filter-out 1,$(FUZZ_JOBS)),-fork=$(FUZZ_JOBS)) -print_final_stats=1 \
	  "-artifact_prefix=$(FUZZ_BUILD)/findings/" "$(FUZZ_BUILD)/corpus" fuzz/corpus \
	  $(if $(FUZZ_LOG),> "$(FUZZ_LOG)" 2>&1 || { tail -n 60 "$(FUZZ_LOG)"; \
	  echo "fuzz_loop found something: $(FUZZ_BUILD)/findings/"; exit 1; })
	@$(if $(FUZZ_LOG),sed -n 's/^stat::number_of_executed_units: */fuzz_loop: no finding in /p' \
	  "$(FUZZ_LOG)" | sed 's/$$/ runs/')

ifneq ($(UNAME),Darwin)
TEST_PACKAGES += $(FUZZ_PACKAGES)
endif

# In `make test` where clang can build a libFuzzer target (on Linux it installs
# one); the corpus replay (test-main) runs with any compiler.
test-fuzz: packages
ifneq ($(UNAME),Darwin)
	@scripts/need-packages $(FUZZ_PACKAGES)
endif
	@if printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, long) { return 0; }' | \
	    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then \
	  $(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) FUZZ_JOBS=1 \
	    FUZZ_LOG="$(FUZZ_BUILD)/fuzz.log"; \
	else \
	  echo "test-fuzz: skipped, no clang with libFuzzer here (the corpus still replays)"; \
	fi

# Peak resident memory of inputsynth-sim under hostile streams; fails above 64 MiB.
stress: build
	"$(BUILD)/inputsynth_stress"

# clang-tidy (the checks named in .clang-tidy) and cppcheck (findings set aside in
# .cppcheck-suppressions, each with its reason) over src, tools and fuzz.
lint: build
	@scripts/need-packages $(LINT_PACKAGES)
	@root=$$(pwd | sed 's/[][\.*^$$+?(){}|]/\\&/g'); \
	  run-clang-tidy -p "$(BUILD)" -quiet -j $(JOBS) "$$root/(src|tools|fuzz)/"
	cppcheck --quiet --std=c++20 --language=c++ --enable=warning,style,performance,portability \
	  --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -j $(JOBS) \
	  -I src -D INPUTSYNTH_STANDIN -U __APPLE__ src tools fuzz

# Install (docs/install.md): the programs in $(PREFIX)/bin, their manual pages in
# $(PREFIX)/share/man/man1; DESTDIR stages the tree for a package.
PREFIX ?= /usr/local
# A variable's text as the user gave it, quoted for the shell: a path holding blanks,
# quotes or `$` (a stage under the clone) reaches cmake whole, expanded by neither
# make nor the shell.
quote-value = '$(subst ','\'',$(value $(1)))'

.PHONY: install
install: build
	DESTDIR=$(call quote-value,DESTDIR) cmake --install "$(BUILD)" --prefix $(call quote-value,PREFIX)

# Instructions per command line, by kind, counted by callgrind (deterministic, unlike
# timings on a shared machine); COMPARE=other/inputsynth-sim adds a row for another build,
# BENCH_TRACE=/dev/null counts with the trace written.
.PHONY: bench-instructions
bench-instructions: build
	@scripts/need-packages valgrind
	bench/instructions-per-line "$(BUILD)/inputsynth-sim" $(if $(COMPARE),"$(COMPARE)")

# Windows (docs/windows.md): inputsynth.exe cross-built with mingw-w64 into
# $(WINDOWS_BUILD), and its suite under Wine on a private Xvfb, in `make test`; where
# mingw-w64 or Wine cannot be installed, test-windows says so and skips.
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest
WINE_PACKAGES := wine64 xvfb
# The shell finds the clone's path itself: a `$` in it must not be expanded again.
WINE_SUITE = INPUTSYNTH_WINDOWS_BUILD="$$(pwd)/$(WINDOWS_BUILD)"

.PHONY: windows windows-build test-windows bench-windows clean-windows
windows:
	@scripts/need-packages $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)
	@scripts/fetch-simdjson "$(SIMDJSON_SOURCE)"
	@$(MAKE) --no-print-directory windows-build

windows-build:
	@scripts/configure windows "$(WINDOWS_BUILD)"
	cmake --build "$(WINDOWS_BUILD)" -j $(JOBS)

TEST_SUITES += test-windows
ifneq ($(UNAME),Darwin)
TEST_PACKAGES += $(WINDOWS_PACKAGES) $(WINE_PACKAGES)
endif
test-windows: build
	@if [ "$(UNAME)" = Darwin ]; then \
	  echo "test-windows: the cross build and Wine are for Linux; skipped"; \
	else \
	  scripts/need-packages $(WINDOWS_PACKAGES) $(WINE_PACKAGES); status=$$?; \
	  if [ $$status -eq 0 ]; then \
	    $(MAKE) --no-print-directory windows-build && $(WINE_SUITE) "$(BUILD)/wine_tests"; \
	  elif [ $$status -eq 1 ]; then \
	    echo "test-windows: mingw-w64 and Wine are not installed, and only root can install them"; \
	    exit 1; \
	  else \
	    echo "test-windows: mingw-w64 or Wine cannot be installed here; skipped"; \
	  fi; \
	fi

BUILD_DIRS += $(WINDOWS_BUILD)
clean-windows:
	rm -rf "$(WINDOWS_BUILD)"

# The Windows figures (docs/performance.md): actions and exact characters per second
# into Wine against a C program calling SendInput once per action; also in `make bench`.
bench: bench-windows
bench-windows: build
	@if [ "$(UNAME)" = Darwin ]; then \
	  echo "bench-windows: the cross build and Wine are for Linux; skipped"; \
	elif scripts/need-packages $(WINDOWS_PACKAGES) $(WINE_PACKAGES); then \
	  $(MAKE) --no-print-directory windows-build && mkdir -p "$(BENCH_RESULTS)" && \
	  $(WINE_SUITE) "$(BUILD)/wine-bench" | tee "$(BENCH_RESULTS)/windows.md"; \
	else \
	  echo "bench-windows: mingw-w64 or Wine cannot be installed here; skipped"; \
	fi

# The two set-up commands: `make run` and `make test`. Each installs what it needs.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# simdjson's source, fetched once (scripts/fetch-simdjson) and built into the programs.
DEPS ?= .deps
SIMDJSON_SOURCE := $(abspath $(DEPS))/simdjson
CONFIGURE = cmake -S . -G Ninja "-DINPUTSYNTH_SIMDJSON_SOURCE=$(SIMDJSON_SOURCE)" $(CMAKE_FLAGS)

BUILD_PACKAGES := cmake ninja-build g++ libsimdjson-dev libgtest-dev libgmock-dev
# inputsynth on an X display, and the private X server of its tests.
X11_PACKAGES := libx11-dev libxtst-dev libxrandr-dev libxi-dev xvfb

.PHONY: all run test test-main build packages clean format

all: build

packages:
	@scripts/need-packages $(BUILD_PACKAGES) $(X11_PACKAGES)
	@scripts/fetch-simdjson $(SIMDJSON_SOURCE)

$(BUILD)/build.ninja: | packages
	$(CONFIGURE) -B $(BUILD)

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

# Benchmarks (README, Performance): per-command cost, throughput, start-up and the
# X11 row, printed as one table; the raw results stay in $(BUILD)/bench-results.
BENCH_PACKAGES := libbenchmark-dev xdotool
BENCH_RESULTS = $(BUILD)/bench-results

.PHONY: bench
bench:
	@scripts/need-packages $(BUILD_PACKAGES) $(X11_PACKAGES) $(BENCH_PACKAGES)
	@scripts/fetch-simdjson $(SIMDJSON_SOURCE)
	@$(CONFIGURE) -B $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@mkdir -p $(BENCH_RESULTS)
	$(BUILD)/bench/command_bench --benchmark_min_time=0.2 --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true --benchmark_out_format=json \
	  --benchmark_out=$(BENCH_RESULTS)/commands.json > $(BENCH_RESULTS)/commands.txt 2>&1
	@$(BUILD)/bench/inputsynth-bench --sim $(BUILD)/inputsynth-sim \
	  --parse-only $(BUILD)/bench/parse-only --trivial $(BUILD)/bench/trivial-c \
	  --trivial-cxx $(BUILD)/bench/trivial-cxx \
	  --inputsynth $(BUILD)/inputsynth --commands-json $(BENCH_RESULTS)/commands.json \
	  --work $(BENCH_RESULTS) | tee $(BENCH_RESULTS)/table.md

# Hostile input (README, Checks): the sanitizer build and the fuzz target run by
# `make test`, and `make fuzz`, `make stress`, `make lint`; each in a build of its own.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 20
FUZZ_JOBS ?= 1
FUZZ_PACKAGES := clang libclang-rt-14-dev
LINT_PACKAGES := clang-tidy cppcheck
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: test-asan test-fuzz fuzz fuzz-run stress lint
test: test-asan test-fuzz

$(ASAN_BUILD)/build.ninja: | packages
	$(CONFIGURE) -B $(ASAN_BUILD) "-DINPUTSYNTH_EXTRA_FLAGS=$(SANITIZE)"

# The library, the unit tests and the process tests with AddressSanitizer and
# UndefinedBehaviorSanitizer: any report ends its test with a failure.
test-asan: packages $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja:
	$(CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DINPUTSYNTH_FUZZER=ON \
	  -DBUILD_TESTING=OFF "-DINPUTSYNTH_EXTRA_FLAGS=$(SANITIZE) -fsanitize=fuzzer-no-link"

# libFuzzer over the whole loop for FUZZ_SECONDS (FUZZ_JOBS processes); new inputs
# go to $(FUZZ_BUILD)/corpus, findings to $(FUZZ_BUILD)/findings.
fuzz:
	@scripts/need-packages $(BUILD_PACKAGES) $(FUZZ_PACKAGES)
	@scripts/fetch-simdjson $(SIMDJSON_SOURCE)
	@$(MAKE) --no-print-directory fuzz-run

fuzz-run: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz_loop -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/findings
	$(SANITIZER_ENV) $(FUZZ_BUILD)/fuzz_loop -max_total_time=$(FUZZ_SECONDS) \
	  $(if $(filter-out 1,$(FUZZ_JOBS)),-fork=$(FUZZ_JOBS)) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/findings/ $(FUZZ_BUILD)/corpus fuzz/corpus

# In `make test` only where clang can build a libFuzzer target; the corpus replay
# (test-main) runs with any compiler.
test-fuzz:
	@if printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, long) { return 0; }' | \
	    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then \
	  $(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) FUZZ_JOBS=1; \
	else \
	  echo "test-fuzz: no clang with libFuzzer here; skipped (the corpus still replays)"; \
	fi

# Peak resident memory of inputsynth-sim under hostile streams; fails above 64 MiB.
stress: build
	$(BUILD)/inputsynth_stress

# clang-tidy (the checks named in .clang-tidy) and cppcheck (findings set aside in
# .cppcheck-suppressions, each with its reason) over src, tools and fuzz.
lint: build
	@scripts/need-packages $(LINT_PACKAGES)
	run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) '$(CURDIR)/(src|tools|fuzz)/'
	cppcheck --quiet --std=c++20 --language=c++ --enable=warning,style,performance,portability \
	  --inline-suppr --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -j $(JOBS) \
	  -I src -D INPUTSYNTH_STANDIN -U __APPLE__ src tools fuzz

# Windows (README, Windows desktop): inputsynth.exe cross-built with mingw-w64 into
# $(WINDOWS_BUILD), and its suite under Wine on a private Xvfb, in `make test`; where
# mingw-w64 or Wine cannot be installed, test-windows says so and skips.
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest
WINE_PACKAGES := wine64 xvfb
WINDOWS_CONFIGURE = cmake -S . -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  "-DINPUTSYNTH_SIMDJSON_SOURCE=$(SIMDJSON_SOURCE)" -DINPUTSYNTH_GTEST_SOURCE=/usr/src/googletest
WINE_SUITE = INPUTSYNTH_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD))

.PHONY: windows windows-build test-windows bench-windows clean-windows
windows:
	@scripts/need-packages $(BUILD_PACKAGES) $(WINDOWS_PACKAGES)
	@scripts/fetch-simdjson $(SIMDJSON_SOURCE)
	@$(MAKE) --no-print-directory windows-build

windows-build:
	@[ -f $(WINDOWS_BUILD)/build.ninja ] || $(WINDOWS_CONFIGURE) -B $(WINDOWS_BUILD)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test: test-windows
test-windows: build
	@if scripts/need-packages $(WINDOWS_PACKAGES) $(WINE_PACKAGES); then \
	  $(MAKE) --no-print-directory windows-build && $(WINE_SUITE) $(BUILD)/wine_tests; \
	else \
	  echo "test-windows: mingw-w64 or Wine cannot be installed here; skipped"; \
	fi

clean: clean-windows
clean-windows:
	rm -rf $(WINDOWS_BUILD)

# The Windows figures (README, Windows desktop): actions and exact characters per second
# into Wine against a C program calling SendInput once per action; also in `make bench`.
bench: bench-windows
bench-windows: build
	@if scripts/need-packages $(WINDOWS_PACKAGES) $(WINE_PACKAGES); then \
	  $(MAKE) --no-print-directory windows-build && mkdir -p $(BENCH_RESULTS) && \
	  $(WINE_SUITE) $(BUILD)/wine-bench | tee $(BENCH_RESULTS)/windows.md; \
	else \
	  echo "bench-windows: mingw-w64 or Wine cannot be installed here; skipped"; \
	fi

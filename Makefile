# The README's commands: `make run` starts the program, `make test` runs every test.
# Each installs what is missing first, builds, and lays out drive C. `make run` installs and
# builds only what running needs; `make test` adds the test toolchain and builds the rest.
BUILD := build
ASAN_BUILD := build-asan
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# What running needs: the three programs, the Portuguese engine's library and the voice data.
RUN_TARGETS := rotalino telvi tlvrip mbrola voice_data

.PHONY: all packages packages-run build build-run build-asan setup setup-run run test \
  test-unit test-asan bench fuzz format-check deb test-deb clean

all: build

packages-run:
	@tools/install-packages.sh run

packages:
	@tools/install-packages.sh test

build-run: packages-run
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DORAVEN_TESTS=OFF -DORAVEN_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) --target $(RUN_TARGETS)

build: packages
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DORAVEN_TESTS=ON -DORAVEN_BENCH=ON >/dev/null
	@cmake --build $(BUILD)

build-asan: packages
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DORAVEN_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD)

setup: build
	@tools/setup-drive.sh $(BUILD)

setup-run: build-run
	@tools/setup-drive.sh $(BUILD)

run: setup-run
	@$(BUILD)/telvi

test: setup build-asan
	@ctest --test-dir $(BUILD) --output-on-failure -j2 --repeat until-pass:2
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 --repeat until-pass:2

# The fast part of the suite: the in-process tests, no X, no network, no built programs.
test-unit: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2 -L unit

# Layout drift against .clang-format (files known to drift are listed in tools/format-drift.txt).
format-check:
	@tools/check-format.sh

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Every libFuzzer target of tests/fuzz, built with clang, each run for FUZZ_SECONDS.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(sort $(basename $(notdir $(wildcard tests/fuzz/fuzz_*.cpp))))

fuzz: packages
	@cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DORAVEN_FUZZ=ON \
	  -DORAVEN_TESTS=OFF -DORAVEN_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do tools/run-fuzz.sh $(FUZZ_BUILD) $$t $(FUZZ_SECONDS) || exit 1; done

# The Debian package (build/oraven_VERSION_ARCH.deb), built from the programs only.
deb:
	@tools/install-packages.sh deb
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target $(RUN_TARGETS) manual_pages
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls oraven_*.deb

# Installs the package system-wide, checks the installed programs, and removes it again.
test-deb: deb
	@tools/test-deb.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

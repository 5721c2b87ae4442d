# The README's commands: `make run` starts the program, `make test` runs every test.
# Each installs what is missing first, builds, and lays out drive C.
BUILD := build
ASAN_BUILD := build-asan
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all packages build build-asan setup run test test-asan bench clean

all: build

packages:
	@tools/install-packages.sh

build: packages
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

build-asan: packages
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DORAVEN_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD)

setup: build
	@tools/setup-drive.sh $(BUILD)

run: setup
	@$(BUILD)/telvi

test: setup build-asan
	@ctest --test-dir $(BUILD) --output-on-failure -j2 --repeat until-pass:2
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2 --repeat until-pass:2

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

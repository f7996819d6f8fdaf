# Thin wrapper over CMake. `make` builds both programs, `make run` starts the
# console engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test clean asan bench eval-bench perft-bench smp-speedup format

all: build

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/kova

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Address and undefined-behaviour sanitizer configuration.
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Evaluations per second on a fixed set of positions, caches missing.
eval-bench: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target eval-bench
	$(BUILD)/eval-bench

# Perft leaves per second: start position depth 6, Kiwipete depth 5.
perft-bench: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target perft-bench
	$(BUILD)/perft-bench

# Parallel-search speedup: time to a fixed depth with 1, 2, 3 and 4
# processes over 24 middlegame positions (a few minutes; not a test).
smp-speedup: build
	python3 scripts/smp-speedup.py --engine $(BUILD)/kova

# Apply the source style (.clang-format) to every source and test file.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan

# Thin wrapper over CMake. `make` builds both programs, `make run` starts the
# console engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test clean asan bench eval-bench perft-bench format fuzz fuzz-build stream-fuzz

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

# Coverage-guided fuzz targets (clang's libFuzzer with the address and
# undefined-behaviour sanitizers) in build-fuzz/; `make fuzz` runs each for
# FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKOVA_FUZZ=ON -DKOVA_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz-targets

fuzz: fuzz-build
	scripts/fuzz.sh -t $(FUZZ_SECONDS) -b build-fuzz

# Random sessions fed to both sanitizer-built programs (STREAM_SESSIONS per
# program).
STREAM_SESSIONS ?= 200
stream-fuzz:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON
	cmake --build build-asan -j $(JOBS) --target kova kova-single
	scripts/stream-fuzz.py -n $(STREAM_SESSIONS) -o build-asan/stream-fuzz build-asan/kova build-asan/kova-single

# The search benchmark of the single-process build; prints "Bench: N".
bench: build
	scripts/bench.sh $(BUILD)/kova-single

# Evaluations per second on a fixed set of positions, caches missing.
eval-bench: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target eval-bench
	$(BUILD)/eval-bench

# Perft leaves per second: start position depth 6, Kiwipete depth 5.
perft-bench: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target perft-bench
	$(BUILD)/perft-bench

# Apply the source style (.clang-format) to every source and test file.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-fuzz

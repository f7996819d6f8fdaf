# Thin wrapper over CMake. `make` builds both programs, `make run` starts the
# console engine, `make test` builds and runs every test, `make install`
# installs them (PREFIX, DESTDIR).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build exe run test clean asan bench bench-check format-check eval-bench perft-bench smp-speedup smp-stress smp-bench format windows bitbases bitbases-dll fuzz fuzz-build stream-fuzz eval-audit tune-data tune profile-build install install-files install-bitbases uninstall sprt test-losses

# The distributed testers' convention: `make EXE=path [CXX=...] [CXXFLAGS=...]`
# builds the single-process program at path with the compiler alone (no
# CMake needed); without EXE, `make` builds everything through CMake.
ifdef EXE
all: exe
else
all: build
endif

# A compiler or flags given to make are handed to CMake (and a build
# directory configured before is configured again with them).
CMAKE_CONFIG = -DCMAKE_BUILD_TYPE=Release
ifneq ($(filter command line environment,$(origin CXX)),)
CMAKE_CONFIG += -DCMAKE_CXX_COMPILER=$(CXX)
endif
ifneq ($(origin CXXFLAGS),undefined)
CMAKE_CONFIG += "-DCMAKE_CXX_FLAGS=$(CXXFLAGS)"
endif

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_CONFIG)

build: $(BUILD)/Makefile
ifneq ($(filter command line environment,$(origin CXX) $(origin CXXFLAGS)),)
	cmake -S . -B $(BUILD) $(CMAKE_CONFIG)
endif
	cmake --build $(BUILD) -j $(JOBS)

# kova-single in one compiler run: the sources of every subsystem but the
# parallel search. CXXFLAGS replaces the optimisation flags.
EXE_SOURCES = $(wildcard src/board/*.cpp src/search/*.cpp src/eval/*.cpp src/frontend/*.cpp \
  src/tools/*.cpp src/probe/*.cpp)
EXE_CXXFLAGS = $(if $(filter undefined,$(origin CXXFLAGS)),-O2 -flto=auto,$(CXXFLAGS))
exe:
	$(CXX) -std=c++20 -Wall -Wextra -DNDEBUG -DKOVA_SINGLE -Isrc $(EXE_CXXFLAGS) \
	  -o $(EXE) $(EXE_SOURCES) $(LDFLAGS) -ldl

# The engine looks for egbb/ in the directory it starts in: run it from
# here after `make bitbases` to play with the endgame bitbases.
run: build
	@[ -f egbb/egbbso.so ] || echo "No endgame bitbases in egbb/: run make bitbases to generate them."
	$(BUILD)/kova

# Endgame bitbases: generates every 3- and 4-man table into egbb/ on all
# cores (about a minute or two, 225 MB) and puts the probing library
# egbbso.so beside them.
bitbases: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target egbbgen egbbso
	$(BUILD)/bitbases/egbbgen -j $(JOBS) -o egbb
	cp $(BUILD)/bitbases/egbbso.so egbb/egbbso.so

# The same probing library for Windows, egbb/egbbdll.dll, built with MinGW;
# it reads the same table files.
MINGW_CXX ?= x86_64-w64-mingw32-g++
bitbases-dll:
	mkdir -p egbb
	$(MINGW_CXX) -std=c++20 -O2 -Wall -Wextra -shared -static-libgcc -static-libstdc++ \
	  -o egbb/egbbdll.dll bitbases/bbcore.cpp bitbases/egbbprobe.cpp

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

# The benchmark count quoted in README.md must be the one the benchmark
# prints now.
bench-check: build
	scripts/bench-check.sh $(BUILD)/kova-single README.md

# kova-single.exe for 64-bit Windows, cross-built with MinGW-w64 into
# build-windows/ (with the relay and stand-in bitbase libraries the tests use).
windows:
	cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build build-windows -j $(JOBS)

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

# Hundreds of parallel searches (the benchmark's and played games'
# positions with 2, 3 and 4 processes, part of them beside a CPU hog);
# prints how many ran and how many did not end (not a test: several
# minutes).
smp-stress: build
	python3 scripts/smp-stress.py --engine $(BUILD)/kova

# A sequential test (SPRT) of this build's kova-single against a base,
# both with the tuned parameters, at 2 s + 0.02 s a game, one game per
# core: SPRT_BASE is a git revision (built once into /tmp) or, with
# SPRT_BASE_PROGRAM, a built program; SPRT_FLAGS passes options, for
# example "--cores 3-10 --elo1 10" (scripts/sprt.py --help).
SPRT_BASE ?= main
SPRT_BASE_PROGRAM ?=
SPRT_FLAGS ?=
SPRT_PARAMS = source $(CURDIR)/params/tuned.txt
sprt: build
	python3 scripts/sprt.py -c $(BUILD)/kova-single \
	  $(if $(SPRT_BASE_PROGRAM),-b $(SPRT_BASE_PROGRAM),-r $(SPRT_BASE)) \
	  -A "$(SPRT_PARAMS)" -B "$(SPRT_PARAMS)" -o $(BUILD)/sprt $(SPRT_FLAGS)

# The positions of lost games (../shared/data/losses.epd): in how many this
# build's kova-single, with the tuned parameters, now avoids the move that
# lost, at about a game's time per move (300 ms). LOSSES_FLAGS passes
# options, for example "-t 3000" (scripts/test-losses.sh).
LOSSES_FLAGS ?=
test-losses: build
	scripts/test-losses.sh -e $(BUILD)/kova-single $(LOSSES_FLAGS)

# The benchmark in kova (four processes) and kova-single, in turn, and the
# ratio of their times.
smp-bench: build
	scripts/smp-bench.sh $(BUILD)

# Training data of the results tuner in tune-data/ (games of Kova against
# Phalanx and Fairymax, Stockfish self-play, every position scored by
# Stockfish; about an hour on three cores with the defaults).
# TUNE_DATA_FLAGS passes options to the script, for example
# "-k 0 -s 0 -S 21000 -p params/tuned.txt -j 7" for Kova's self-play alone.
TUNE_DATA_FLAGS ?=
tune-data: build
	scripts/tune-data.sh -e $(BUILD)/kova-single $(TUNE_DATA_FLAGS)

# Ranks the evaluation's terms by the error against Stockfish they explain,
# on the quiet positions of the games in tune-data/ (made first if missing).
# AUDIT_FLAGS passes options, for example "-p params/tuned.txt".
AUDIT_GAMES ?= tune-data/phalanx/games.pgn tune-data/fairymax/games.pgn
AUDIT_FLAGS ?=
eval-audit: build
	@for g in $(AUDIT_GAMES); do [ -f $$g ] || { $(MAKE) tune-data; break; }; done
	python3 scripts/eval-audit.py -e $(BUILD)/kova-single $(AUDIT_FLAGS) $(AUDIT_GAMES)

# Fits the evaluation parameters to the results of the games in tune-data/,
# blended with Stockfish's scores of the positions (TUNE_WEIGHT is the
# result's share), and writes them to params/tuned.txt, whose evalparam
# lines Kova.ini or "source" loads. TUNE_START names a parameter file to
# start the fit from instead of the built-in values.
TUNE_WEIGHT ?= 0.25
TUNE_START ?=
tune: build
	@[ -f tune-data/train.txt ] || $(MAKE) tune-data
	scripts/tune.sh $(BUILD)/kova-single tune-data params/tuned.txt $(TUNE_WEIGHT) $(TUNE_START)

# A profile-guided build in build-pgo/: built instrumented, run on the
# benchmark, rebuilt with the profile. The node counts stay those of the
# plain build; `make bench BUILD=build-pgo` shows the speed.
PGO_FLAGS = -fprofile-update=single
profile-build:
	rm -rf build-pgo
	cmake -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF \
	  "-DCMAKE_CXX_FLAGS=-fprofile-generate $(PGO_FLAGS)"
	cmake --build build-pgo -j $(JOBS) --target kova kova-single
	scripts/bench.sh build-pgo/kova-single
	cmake -S . -B build-pgo \
	  "-DCMAKE_CXX_FLAGS=-fprofile-use -fprofile-correction -Wno-missing-profile $(PGO_FLAGS)"
	cmake --build build-pgo -j $(JOBS) --target kova kova-single
	scripts/bench.sh build-pgo/kova-single

# Apply the source style (.clang-format) to every source and test file.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming the lines, when a source, test or bitbase file is not in
# the source style.
FORMAT_FILES = $(shell find src tests bitbases -name '*.cpp' -o -name '*.h' | sort)
format-check:
	clang-format --dry-run -Werror $(FORMAT_FILES)

# Installation: both programs, the bitbase generator (as kova-egbbgen) and
# probing library, the tuned parameters and the manual page kova(6). An
# installed Kova looks for its bitbases in egbb/ below the working directory
# first, then in lib/kova/egbb/ beside its bin/ (PREFIX/lib/kova/egbb), where
# `make install-bitbases` (or `kova-egbbgen -o PREFIX/lib/kova/egbb`)
# generates the tables.
PREFIX ?= /usr/local
BINDIR = $(PREFIX)/bin
EGBBDIR = $(PREFIX)/lib/kova/egbb
DATADIR = $(PREFIX)/share/kova
MAN6DIR = $(PREFIX)/share/man/man6
install: build
	$(MAKE) install-files

# The files of a finished build, installed without building.
install-files:
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(EGBBDIR) $(DESTDIR)$(DATADIR) $(DESTDIR)$(MAN6DIR)
	install -m 755 $(BUILD)/kova $(BUILD)/kova-single $(DESTDIR)$(BINDIR)/
	install -m 755 $(BUILD)/bitbases/egbbgen $(DESTDIR)$(BINDIR)/kova-egbbgen
	install -m 644 $(BUILD)/bitbases/egbbso.so $(DESTDIR)$(EGBBDIR)/egbbso.so
	install -m 644 params/tuned.txt $(DESTDIR)$(DATADIR)/tuned.txt
	install -m 644 doc/kova.6 $(DESTDIR)$(MAN6DIR)/kova.6
	for page in kova-single kova-egbbgen; do \
	  echo '.so man6/kova.6' > $(DESTDIR)$(MAN6DIR)/$$page.6 && chmod 644 $(DESTDIR)$(MAN6DIR)/$$page.6; \
	done

# Every 3- and 4-man table, generated into the installed directory.
install-bitbases: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target egbbgen
	install -d $(DESTDIR)$(EGBBDIR)
	$(BUILD)/bitbases/egbbgen -j $(JOBS) -o $(DESTDIR)$(EGBBDIR)

uninstall:
	rm -f $(DESTDIR)$(BINDIR)/kova $(DESTDIR)$(BINDIR)/kova-single $(DESTDIR)$(BINDIR)/kova-egbbgen
	rm -f $(DESTDIR)$(EGBBDIR)/egbbso.so $(DESTDIR)$(EGBBDIR)/*.kbb
	rm -f $(DESTDIR)$(DATADIR)/tuned.txt
	rm -f $(DESTDIR)$(MAN6DIR)/kova.6 $(DESTDIR)$(MAN6DIR)/kova-single.6 $(DESTDIR)$(MAN6DIR)/kova-egbbgen.6
	rmdir $(DESTDIR)$(EGBBDIR) $(DESTDIR)$(PREFIX)/lib/kova $(DESTDIR)$(DATADIR) 2>/dev/null || true

clean:
	rm -rf $(BUILD) build-asan build-windows build-fuzz build-pgo

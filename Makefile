# The two commands of the README, plus the benchmarks.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean fuzz test-sanitize test-threads install package duckdb-package

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/velquor

# DuckDB's package for Node.js, into the build folder: the recipe's test and the benchmarks
# read gathered lines with it. Without npm, or the registry, what needs it is left out.
duckdb-package: build
	@if command -v npm >/dev/null && [ ! -d $(BUILD)/duckdb/node_modules/@duckdb/node-api ]; then \
	    timeout 300 npm install --prefix $(BUILD)/duckdb --no-audit --no-fund >/dev/null 2>&1 || \
	    echo "make: DuckDB could not be installed from npm; what needs it is left out"; fi

test: build duckdb-package
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Medians of seven repetitions run in random interleaving, so that a slow moment of a shared
# machine falls on every benchmark alike; one table. BENCH_FILTER=regex runs some of them.
BENCH_FILTER ?= .
bench: build duckdb-package
	@if command -v npm >/dev/null && [ ! -d $(BUILD)/busboy/node_modules/busboy ]; then \
	    npm install --prefix $(BUILD)/busboy --no-audit --no-fund >/dev/null 2>&1 || \
	    echo "make bench: busboy could not be installed from npm; its figures are left out"; fi
	@cd $(BUILD) && ./bench/velquor_bench --benchmark_filter='$(BENCH_FILTER)' \
	    --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
	    --benchmark_report_aggregates_only=true 2>/dev/null \
	    | grep -E '^(-|Benchmark|Run on|CPU|Load)|_median'

clean:
	rm -rf $(BUILD)

# The fuzzer of the decoding and composition: FUZZ_SECONDS=600 make fuzz for a longer run.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELQUOR_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@mkdir -p build-fuzz/corpus build-fuzz/findings
	./build-fuzz/tests/fuzz/fuzz_conversion -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	    -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 build-fuzz/corpus tests/corpus

# Every test again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUOR_SANITIZE=ON >/dev/null
	@cmake --build build-sanitize -j$(JOBS)
	cd build-sanitize && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j$(JOBS)

# The folder engine's threads, driven in one process, under clang's ThreadSanitizer: its own
# tests and those of the export that run it in the test's process (those that start the
# program are left out, as is each thread's own descriptor table, which the sanitizer cannot
# follow).
THREAD_TESTS ?= ^(EngineTest\..*|ByteRoomTest\..*|ListingAheadTest\..*|FilterTest\..*|SortTest\.AFileThatChanges.*|Export\.(ThreadsWriteWhatOneThreadWrites|WhatIsInFlightIsBoundedByBytesWhateverTheThreads|CsvRowsLongerThanTheSpoolsPieceComeOutWhole))$$
test-threads: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DVELQUOR_THREADS_SANITIZE=ON >/dev/null
	@cmake --build build-tsan -j$(JOBS) --target engine_test engineparts_test commandline_test find_test sort_test
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	    ctest --output-on-failure -j$(JOBS) -R '$(THREAD_TESTS)'

# Installs under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in $(BUILD).
package: build
	cd $(BUILD) && cpack

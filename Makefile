# Front end over CMake: `make`, `make test`, `make run`, `make bench`.
BUILD_DIR ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test sanitize run bench install clean

all: build

# What a failed configure left is removed, as cmake --fresh would remove
# it: with its CMakeCache.txt there, the next make would take the dir for
# configured and find no Makefile in it.
configure_failed = { rm -rf $(@D)/CMakeCache.txt $(@D)/CMakeFiles; exit 1; }

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release || $(configure_failed)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# ostrel_need_tests fails, saying what to install, when the build left the
# tests out for want of GoogleTest.
test: build
	cmake --build $(BUILD_DIR) --target ostrel_need_tests
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BENCH=OFF
	cmake --build $(SANITIZE_DIR) --target ostrel_need_tests
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The whole suite built with ThreadSanitizer; any report fails the test
# that made it.
SANITIZE_THREAD_DIR ?= build-sanitize-thread
.PHONY: sanitize-thread
sanitize-thread:
	cmake -S . -B $(SANITIZE_THREAD_DIR) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE_THREAD=ON -DOSTREL_BENCH=OFF
	cmake --build $(SANITIZE_THREAD_DIR) --target ostrel_need_tests
	cmake --build $(SANITIZE_THREAD_DIR) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)" ctest --test-dir $(SANITIZE_THREAD_DIR) --output-on-failure -j $(JOBS)

# The unit tests built without the vector instructions, so that the byte
# scans' portable loops are tested too.
PORTABLE_DIR ?= build-portable
.PHONY: test-portable
test-portable:
	cmake -S . -B $(PORTABLE_DIR) -DCMAKE_BUILD_TYPE=Release -DOSTREL_SIMD=OFF -DOSTREL_BENCH=OFF
	cmake --build $(PORTABLE_DIR) --target ostrel_need_tests
	cmake --build $(PORTABLE_DIR) -j $(JOBS) --target ostrel_unit_tests
	$(PORTABLE_DIR)/tests/ostrel_unit_tests --gtest_brief=1

# Each fuzz target for FUZZ_SECONDS from its seeds in tests/fuzz/corpus/.
# What it adds to the corpus, its log and any crash input stay under
# $(FUZZ_DIR); a crash input goes into tests/fuzz/regressions/<target>/.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= record_rewriting name_entry pipeline pipeline_options
.PHONY: fuzz fuzz-build fuzz-seeds
fuzz-build:
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS=-O1 -DOSTREL_FUZZ=ON -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target ostrel_fuzz

fuzz: fuzz-build
	@status=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/crashes/$$t; \
	  echo "--- $$t: $(FUZZ_SECONDS) s"; \
	  if $(FUZZ_DIR)/tests/fuzz/$${t}_fuzz $(FUZZ_DIR)/corpus/$$t tests/fuzz/corpus/$$t \
	      -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	      -artifact_prefix=$(FUZZ_DIR)/crashes/$$t/ > $(FUZZ_DIR)/$$t.log 2>&1; then \
	    echo "$$t: no failure, $$(grep -h number_of_executed_units $(FUZZ_DIR)/$$t.log)"; \
	  else \
	    status=1; tail -n 30 $(FUZZ_DIR)/$$t.log; \
	    echo "$$t: FAILED, see $(FUZZ_DIR)/$$t.log and $(FUZZ_DIR)/crashes/$$t/"; \
	  fi; \
	done; exit $$status

# Each fuzz target once over each of its seeds and of the inputs it failed
# on, as CI runs them: a crash or a check that fails stops it. Inputs
# named one by one are run once each, and nothing is added to the corpus.
fuzz-seeds: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	  inputs=$$(find tests/fuzz/corpus/$$t tests/fuzz/regressions/$$t -type f ! -name '.*' 2>/dev/null | sort); \
	  [ -n "$$inputs" ] || { echo "$$t: no seeds in tests/fuzz/corpus/$$t"; exit 1; }; \
	  echo "--- $$t: $$(echo "$$inputs" | wc -l) inputs"; \
	  $(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -timeout=60 $$inputs > $(FUZZ_DIR)/$$t-seeds.log 2>&1 || { \
	    tail -n 30 $(FUZZ_DIR)/$$t-seeds.log; \
	    echo "$$t: FAILED, see $(FUZZ_DIR)/$$t-seeds.log"; exit 1; }; \
	done

# Converts the bundled example; the trailing Y answers the overwrite
# question when build/DEMO.MOT is there from an earlier run. The program
# alone is built: no GoogleTest is needed.
run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ostrel
	$(BUILD_DIR)/ostrel examples/DEMO $(BUILD_DIR)/DEMO Y
	@echo "--- $(BUILD_DIR)/DEMO.MOT"
	@tr -d '\r\032' < $(BUILD_DIR)/DEMO.MOT

bench: build
	$(BUILD_DIR)/bench/ostrel_bench
	$(BUILD_DIR)/bench/ostrel_text_file_bench

# The release files in dist/: the source archive, the Debian package, the
# Windows zip and SHA256SUMS (tools/make_dist.sh). The zip packs the exe of
# `make windows`, built first.
DIST_DIR ?= dist
DIST_BUILD_DIR ?= build-dist
WINDOWS_EXE ?= $(WINDOWS_DIR)/ostrel.exe
.PHONY: dist clean-dist
dist: windows
	JOBS=$(JOBS) tools/make_dist.sh $(DIST_DIR) $(DIST_BUILD_DIR) $(WINDOWS_EXE)
clean: clean-dist
clean-dist:
	rm -rf $(DIST_DIR) $(DIST_BUILD_DIR)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(SANITIZE_THREAD_DIR) $(PORTABLE_DIR) $(WINDOWS_DIR)

# ostrel.exe for Windows, cross-built with mingw-w64 (tools/install_windows_tools.sh
# installs it and wine); the suite runs under wine.
WINDOWS_DIR ?= build-windows
.PHONY: windows test-windows
$(WINDOWS_DIR)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DOSTREL_BENCH=OFF \
	  || $(configure_failed)

windows: $(WINDOWS_DIR)/CMakeCache.txt
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target ostrel

# A test that fails is run once more before it counts: under wine, with
# many tests at once, a test program now and then ends at its start without
# a word (seen once in CI, never again in dozens of runs), while a real
# fault fails both times. The first failure stays in the log with its
# output, and the tests retried are named, so that a rare one is seen and
# counted rather than hidden.
test-windows: $(WINDOWS_DIR)/CMakeCache.txt
	cmake --build $(WINDOWS_DIR) --target ostrel_need_tests
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	@if ! ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS); then \
	  failed=$(WINDOWS_DIR)/Testing/Temporary/LastTestsFailed.log; \
	  [ -s $$failed ] || exit 1; \
	  names=$$(sed 's/^[0-9]*:/  /' $$failed); \
	  echo "retried after a failure: $$(wc -l < $$failed) tests:"; echo "$$names"; \
	  ctest --test-dir $(WINDOWS_DIR) --rerun-failed --output-on-failure -j $(JOBS) || exit 1; \
	  echo "retried after a failure, passed the second time:"; echo "$$names"; \
	fi

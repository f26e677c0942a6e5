# Set-up, build, test and run in one command each. The build itself is CMake;
# this file installs what each target needs and drives it.

BUILD        ?= build
SANITIZE_DIR ?= build-sanitize
THREAD_DIR   ?= build-thread-sanitize
FUZZ_DIR     ?= build-fuzz
COVERAGE_DIR ?= build-coverage
TIDY_DIR     ?= build-tidy
CLANG_DIR    ?= build-clang
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX       ?= /usr/local
FUZZ_SECONDS ?= 60
# ON in CI: every warning is an error.
WERROR       ?= OFF
# More options for a configure that runs, e.g. CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Debug.
CMAKE_FLAGS  ?=

# Debian packages, by what needs them: the program needs only a compiler and
# CMake; the tests, the benchmarks, the fuzzers and the package more.
PROGRAM_PACKAGES := cmake make g++
TEST_PACKAGES    := $(PROGRAM_PACKAGES) pkg-config googletest libgtest-dev libgmock-dev libvterm-dev \
                    mandoc groff-base
BENCH_PACKAGES   := $(PROGRAM_PACKAGES) libbenchmark-dev
FUZZ_PACKAGES    := $(PROGRAM_PACKAGES) clang-14 libclang-rt-14-dev
COVERAGE_PACKAGES := $(TEST_PACKAGES) gcovr
TIDY_PACKAGES    := $(TEST_PACKAGES) clang-14 clang-tidy-14
CLANG_PACKAGES   := $(TEST_PACKAGES) clang-14
FORMAT_PACKAGES  := clang-format-14
DEB_PACKAGES     := $(PROGRAM_PACKAGES) build-essential debhelper dpkg-dev lintian
# The package's own tests; the check that two builds give the same bytes
# (diffoscope-minimal without its recommends, which reach far beyond a .deb).
DEB_TEST_PACKAGES  := autopkgtest
DEB_REPRO_PACKAGES := $(DEB_PACKAGES) git tzdata faketime
DEB_REPRO_NO_RECOMMENDS := diffoscope-minimal

.PHONY: all build test test-sanitize test-thread test-clang tidy format format-check bench fuzz coverage run install deb \
        deps clean

all: build

# $(call install_packages,PACKAGES[,APT_OPTIONS]): installs the packages that
# are missing (as root with apt-get, given APT_OPTIONS; otherwise names them
# and fails).
define install_packages
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -qq && apt-get install -y -qq $(2) $$missing; \
	  else \
	    echo "Please install these Debian packages first:$$missing" >&2; \
	    echo "  sudo apt-get install$(if $(2), $(2))$$missing" >&2; \
	    exit 1; \
	  fi; \
	fi
endef

# $(call configure,DIR,OPTIONS[,ENV]): configures DIR with CMake unless its
# last configure succeeded and its cache already holds every -DNAME=VALUE
# of OPTIONS. A configure that failed leaves no stamp, and its cache (which
# may hold the value that made it fail) is dropped before the next one, so a
# failed configure never wedges the next make.
define configure
	@stamp="$(1)/.tolvan-configured"; fresh=0; \
	if [ ! -f "$$stamp" ] || [ ! -f "$(1)/Makefile" ]; then \
	  rm -rf "$(1)/CMakeCache.txt" "$(1)"/CMakeFiles/[0-9]*; fresh=1; \
	else \
	  for option in $(2); do \
	    setting=$${option#-D}; \
	    grep -q "^$${setting%%=*}:[A-Z]*=$${setting#*=}$$" "$(1)/CMakeCache.txt" || fresh=1; \
	  done; \
	fi; \
	if [ $$fresh = 1 ]; then \
	  rm -f "$$stamp"; \
	  $(3) cmake -S . -B "$(1)" $(2) $(CMAKE_FLAGS) && touch "$$stamp"; \
	fi
endef

deps:
	$(call install_packages,$(TEST_PACKAGES) $(BENCH_PACKAGES))

build:
	$(call install_packages,$(PROGRAM_PACKAGES))
	$(call configure,$(BUILD),-DTOLVAN_WERROR=$(WERROR))
	cmake --build $(BUILD) -j $(JOBS) --target tolvan

test:
	$(call install_packages,$(TEST_PACKAGES))
	$(call configure,$(BUILD),-DTOLVAN_TESTS=ON -DTOLVAN_WERROR=$(WERROR))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of its own.
test-sanitize:
	$(call install_packages,$(TEST_PACKAGES))
	$(call configure,$(SANITIZE_DIR),-DTOLVAN_TESTS=ON -DTOLVAN_SANITIZE=ON -DTOLVAN_WERROR=$(WERROR))
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && \
	  ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# The tests that read ahead on a second thread, the whole runs on a long
# index among them, built with ThreadSanitizer in a folder of its own; a
# report ends the process that makes it with status 66 and fails its test.
THREAD_TESTS := ^(ReadAhead|PosixHost)|LongIndex
test-thread:
	$(call install_packages,$(TEST_PACKAGES))
	$(call configure,$(THREAD_DIR),-DTOLVAN_TESTS=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DTOLVAN_WERROR=$(WERROR))
	cmake --build $(THREAD_DIR) -j $(JOBS) --target files_tests tolvan_e2e_tests
	cd $(THREAD_DIR) && TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) -R '$(THREAD_TESTS)'

# The whole suite built with clang in a folder of its own, every warning an
# error, and run.
test-clang:
	$(call install_packages,$(CLANG_PACKAGES))
	$(call configure,$(CLANG_DIR),-DTOLVAN_TESTS=ON -DTOLVAN_WERROR=ON,CXX=clang++-14)
	cmake --build $(CLANG_DIR) -j $(JOBS)
	cd $(CLANG_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# clang-tidy over every translation unit of a configure with the tests and
# the benchmark (its compile_commands.json; nothing is built), with the
# checks of .clang-tidy, in two parts as run-clang-tidy picks files, by a
# pattern of their paths: the program's sources (src/ without its unit
# tests) with the whole set, then the rest (the unit tests, the test kit,
# the end-to-end tests, the fuzz targets, the drivers, the benchmark)
# without the bound on a function's cognitive complexity or the string
# concatenation check. Any finding fails, after both parts have run.
TIDY_PROGRAM := $(CURDIR)/src/(?!.*_test\.cc)
tidy:
	$(call install_packages,$(TIDY_PACKAGES) $(BENCH_PACKAGES))
	$(call configure,$(TIDY_DIR),-DTOLVAN_TESTS=ON -DTOLVAN_BENCH=ON,CXX=clang++-14)
	@status=0; \
	run-clang-tidy-14 -p $(TIDY_DIR) -j $(JOBS) -quiet '^$(TIDY_PROGRAM)' || status=1; \
	run-clang-tidy-14 -p $(TIDY_DIR) -j $(JOBS) -quiet \
	  -checks=-readability-function-cognitive-complexity,-performance-inefficient-string-concatenation \
	  '^(?!$(TIDY_PROGRAM))' || status=1; \
	exit $$status

# clang-format with .clang-format over every C++ file of the sources, the
# tests and the benchmarks: `format` rewrites them in place, `format-check`
# changes nothing and fails on the first line that is out of shape.
FORMAT_FILES = $(shell find src tests bench -name '*.cc' -o -name '*.h' | LC_ALL=C sort)
format:
	$(call install_packages,$(FORMAT_PACKAGES))
	clang-format-14 -i $(FORMAT_FILES)

format-check:
	$(call install_packages,$(FORMAT_PACKAGES))
	clang-format-14 --dry-run --Werror $(FORMAT_FILES)

bench:
	$(call install_packages,$(BENCH_PACKAGES))
	$(call configure,$(BUILD),-DTOLVAN_BENCH=ON -DTOLVAN_WERROR=$(WERROR))
	cmake --build $(BUILD) -j $(JOBS) --target tolvan_bench tolvan
	$(BUILD)/tolvan_bench

# Every fuzz target for FUZZ_SECONDS seconds, built with clang in a folder of
# its own; the corpora grow there, never in the source tree.
fuzz:
	$(call install_packages,$(FUZZ_PACKAGES))
	$(call configure,$(FUZZ_DIR),-DTOLVAN_FUZZ=ON -DTOLVAN_WERROR=$(WERROR),CXX=clang++-14)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run_fuzz.sh $(FUZZ_DIR)/fuzz_targets.txt

# The suite built with gcc's coverage instrumentation in a folder of its
# own, then the figures for the program's sources (src/ without its unit
# tests; the test doubles live in tests/kit/): lines, and branches without
# the edges that only an exception takes.
#
# A run under a file-size limit (the tests named FileSizeLimit*) cannot
# write its counts whole: the rewrite of a counts file larger than the
# limit is cut short, and what the next process merges into it is nonsense
# (negative counts, which gcovr cannot read). Those tests run on their own,
# their counts written below a scratch folder that is then removed.
COVERAGE_APART := FileSizeLimit
coverage:
	$(call install_packages,$(COVERAGE_PACKAGES))
	$(call configure,$(COVERAGE_DIR),-DTOLVAN_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_EXE_LINKER_FLAGS=--coverage -DTOLVAN_WERROR=$(WERROR))
	cmake --build $(COVERAGE_DIR) -j $(JOBS)
	find $(COVERAGE_DIR) -name '*.gcda' -delete
	cd $(COVERAGE_DIR) && ctest --no-tests=error -j $(JOBS) -E '$(COVERAGE_APART)'
	cd $(COVERAGE_DIR) && scratch=$$(mktemp -d) && \
	  GCOV_PREFIX=$$scratch ctest --no-tests=error -j $(JOBS) -R '$(COVERAGE_APART)'; \
	  status=$$?; rm -rf "$$scratch"; exit $$status
	gcovr --root . --object-directory $(COVERAGE_DIR) --filter 'src/' \
	  --exclude '.*_test\.cc' \
	  --exclude-directories '.*/CMakeFiles/[0-9][^/]*' \
	  --exclude-throw-branches --exclude-unreachable-branches \
	  --print-summary \
	  --txt $(COVERAGE_DIR)/coverage.txt

run: build
	@mkdir -p $(BUILD)/run
	cd $(BUILD)/run && TOLVAN_DRIVE_F="$(CURDIR)/sample" "$(CURDIR)/$(BUILD)/tolvan"

# The program, stripped, and its manual page under PREFIX (bin/,
# share/man/man1/), below DESTDIR when that is set.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip --prefix "$(PREFIX)"

# The Debian package, built by debian/rules (dh with CMake, in obj-*/):
# dpkg-buildpackage leaves its files in the parent folder; they are moved to
# $(BUILD)/ (those debian/files lists: the package, its -dbgsym package unless
# DEB_BUILD_OPTIONS=nostrip, the .buildinfo; and the .changes), and the
# packaging's own leftovers are cleaned.
DEB_LEFTOVERS := obj-*/ debian/tolvan/ debian/.debhelper/ debian/files debian/*.substvars \
                 debian/debhelper-build-stamp
deb:
	$(call install_packages,$(DEB_PACKAGES))
	@mkdir -p $(BUILD)
	rm -f $(BUILD)/tolvan_*.deb $(BUILD)/tolvan-dbgsym_*.deb $(BUILD)/tolvan_*.buildinfo \
	  $(BUILD)/tolvan_*.changes
	dpkg-buildpackage -b -us -uc -J$(JOBS)
	@changes=tolvan_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH).changes; \
	set -x; mv -f $$(sed 's|^\([^ ]*\) .*|../\1|' debian/files) ../$$changes $(BUILD)/
	debian/rules clean
	@ls $(BUILD)/*.deb

# The package's own tests (debian/tests/) run by autopkgtest against the
# package in $(BUILD)/ (made by make deb first when there is none), from this
# source tree, on this machine (the null testbed): autopkgtest installs the
# package with apt, so this is for root, and the package stays installed
# (dpkg --purge tolvan removes it). Its logs and summary go to
# $(BUILD)/autopkgtest/.
.PHONY: deb-test deb-reproducible
deb-test:
	$(call install_packages,$(DEB_TEST_PACKAGES))
	@[ "$$(id -u)" = 0 ] || { echo "make deb-test installs the package on this machine: run it as root" >&2; exit 1; }
	@ls $(BUILD)/tolvan_*.changes >/dev/null 2>&1 || $(MAKE) deb
	rm -rf $(BUILD)/autopkgtest
	autopkgtest --output-dir $(BUILD)/autopkgtest $(BUILD)/tolvan_*.changes ./ -- null

# Two builds of the package from the commit HEAD, in folders of different
# names, in different time zones, the second with the clock moved on by
# faketime: their tolvan .deb files must be the same bytes. Where they differ,
# diffoscope's report and both files are left in $(BUILD)/reproducible/.
deb-reproducible:
	$(call install_packages,$(DEB_REPRO_PACKAGES))
	$(call install_packages,$(DEB_REPRO_NO_RECOMMENDS),--no-install-recommends)
	rm -rf $(BUILD)/reproducible
	JOBS=$(JOBS) tests/package/reproducible.sh $(BUILD)/reproducible

clean:
	rm -rf $(BUILD) $(SANITIZE_DIR) $(THREAD_DIR) $(FUZZ_DIR) $(COVERAGE_DIR) $(TIDY_DIR) \
	  $(CLANG_DIR) $(DEB_LEFTOVERS)

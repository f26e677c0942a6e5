# Set-up, build, test and run in one command each. The build itself is CMake;
# this file installs what the build needs and drives it.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Debian packages the build, the tests and the benchmarks need.
PACKAGES   := cmake make g++ pkg-config googletest libgtest-dev libgmock-dev \
              libbenchmark-dev libvterm-dev

.PHONY: all build test bench run deps clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -qq && apt-get install -y -qq $$missing; \
	  else \
	    echo "Please install these Debian packages first:$$missing" >&2; \
	    echo "  sudo apt-get install$$missing" >&2; \
	    exit 1; \
	  fi; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DTOLVAN_TESTS=ON -DTOLVAN_BENCH=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/tolvan_bench

run: build
	@mkdir -p $(BUILD)/run
	cd $(BUILD)/run && TOLVAN_DRIVE_F="$(CURDIR)/sample" "$(CURDIR)/$(BUILD)/tolvan"

clean:
	rm -rf $(BUILD)

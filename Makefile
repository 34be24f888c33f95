# make demo  : set up what is missing, build, run the program's main job
# make test  : set up what is missing, build, run every test
# make bench : set up what is missing, build, run the benchmarks (BENCH_DIR: the payload, BENCH_ARGS: their flags)
# make sizes : the sizes of the shipped programs (and of the demo's setup.1)
#
# The machine is probed once per make run: where it can run 32-bit programs,
# the product's own 32-bit build is tested under 32-bit Wine; where it cannot,
# a 64-bit test build of the same sources runs under 64-bit Wine.
# KIT_ARCH=64 (or 32) overrides the probe, for developers checking the other
# road; give that build its own folder, e.g. make test KIT_ARCH=64 BUILD=build64.
BUILD ?= build
JOBS  ?= $(shell nproc)
ARCH  := $(shell KIT_ARCH='$(KIT_ARCH)' sh cmake/probe-arch.sh)
ifeq ($(ARCH),32)
  ROAD = 32-bit build under 32-bit Wine$(if $(KIT_ARCH),: the 32-bit build was asked for (KIT_ARCH=$(KIT_ARCH)))
  PACKAGES_ARCH = wine wine32:i386 g++-mingw-w64-i686-posix
else
  ROAD = 64-bit test build: $(if $(KIT_ARCH),the 64-bit build was asked for (KIT_ARCH=$(KIT_ARCH)),this machine cannot run 32-bit programs)
  PACKAGES_ARCH = wine64 g++-mingw-w64-x86-64-posix
endif
# The build's own makes print what they build, not the folders they enter.
MAKEFLAGS += --no-print-directory
# The tests, the demo and the benchmarks run in the build's own Wine prefixes
# whatever prefix the shell names: they write to the registry and the drives.
unexport WINEPREFIX
# Installed without recommended packages; Wine's own fonts and the Liberation
# fonts (only recommended by Wine) are named, as the windows' text needs them.
PACKAGES = $(PACKAGES_ARCH) libz-mingw-w64-dev googletest cmake make \
           xvfb x11-apps imagemagick fonts-wine fonts-liberation python3

.PHONY: all deps configure build test demo bench sizes road clean
all: build

road:
	@[ "$(ARCH)" = 32 ] || [ "$(ARCH)" = 64 ] || { echo "The machine probe failed (cmake/probe-arch.sh)" >&2; exit 1; }
	@echo "$(ROAD)"

deps: road
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO true || exit 1; \
	  log=$$(mktemp); \
	  if { { [ "$(ARCH)" = 64 ] || $$SUDO dpkg --add-architecture i386; } && $$SUDO apt-get update -qq && \
	       DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; } >"$$log" 2>&1; then \
	    rm -f "$$log"; echo "Installed:$$missing"; \
	  else \
	    cat "$$log" >&2; rm -f "$$log"; echo "Installing the packages failed" >&2; exit 1; \
	  fi; \
	fi

configure: deps
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  have=$$(sed -n 's/^KIT_ARCH:[A-Z]*=//p' $(BUILD)/CMakeCache.txt); \
	  [ "$$have" = "$(ARCH)" ] || { echo "$(BUILD) holds the $${have:-32}-bit build, this is the $(ARCH)-bit one: make clean, or give another BUILD=" >&2; exit 1; }; \
	else \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKIT_ARCH=$(ARCH); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(BUILD)/wine-run.sh --setup
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure; rc=$$?; ./wine-run.sh --stop; exit $$rc

demo: build
	$(BUILD)/wine-run.sh --setup
	./tools/demo.sh $(BUILD); rc=$$?; $(BUILD)/wine-run.sh --stop; exit $$rc

sizes:
	@for f in $(BUILD)/src/project/Install.exe $(BUILD)/src/loader/HarnwellLoadProgram.exe $(BUILD)/src/uninstall/uninstall.exe \
	          $(BUILD)/demo/drive-z/ADMIN/quillon/build/setup.1 $(BUILD)/demo/drive-z/ADMIN/quillon/build/setup.exe; do \
	  [ -f "$$f" ] && printf '%-60s %10d bytes\n' "$$f" "$$(stat -c %s "$$f")"; \
	done; true

BENCH_DIR ?= $(BUILD)/bench-payload
BENCH_WIN = Z:$(subst /,\,$(abspath $(BENCH_DIR)))
# The install benchmark runs on the default payload and on four more, each
# generated once in its own folder: 300 mixed files of about 80 MB, 1000
# files of 4 KB in one folder, 10,000 in 100 folders and 10,000 in one; the
# "row" lines of all of them are repeated at the end. The road benchmark
# (bench/road.sh) then makes an own product of three of those payloads, builds
# it with -b, installs it through the wizard and uninstalls it, and its "road"
# lines are printed beside the install stage's rows of the same payload.
INSTALL_BENCH = $(BUILD)/wine-run.sh $(BUILD)/bench/install_bench.exe
bench: build
	$(BUILD)/wine-run.sh --setup
	mkdir -p $(BENCH_DIR)
	uptime
	$(BUILD)/wine-run.sh $(BUILD)/bench/archive_bench.exe '$(BENCH_WIN)\src' '$(BENCH_WIN)\files.1' $(BENCH_ARGS); rc=$$?; \
	rows=$(BENCH_DIR)/install-rows.txt; : > $$rows; \
	run() { out=$(BENCH_DIR)/install-$$1.txt; shift; $(INSTALL_BENCH) "$$@" $(BENCH_ARGS) > $$out 2>&1 || rc=1; cat $$out; grep '^row ' $$out >> $$rows; }; \
	run mixed24 '$(BENCH_WIN)\src' --label '300 mixed, 24 MB'; \
	run mixed81 '$(BENCH_WIN)\mixed81' --generate 300 --scale 3 --label '300 mixed, 81 MB'; \
	run small1000 '$(BENCH_WIN)\small1000' --files 1000 --size 4096 --label '1000 x 4 KB, 1 folder'; \
	run small10000 '$(BENCH_WIN)\small10000' --files 10000 --size 4096 --folders 100 --label '10000 x 4 KB, 100 folders'; \
	run flat10000 '$(BENCH_WIN)\flat10000' --files 10000 --size 4096 --label '10000 x 4 KB, 1 folder'; \
	echo; echo "install stage, per file:"; cat $$rows; \
	: > $(BENCH_DIR)/road-rows.txt; \
	roadrun() { out=$(BENCH_DIR)/road-$$1.txt; bench/road.sh $(BUILD) $(BENCH_DIR)/$$1 "$$2" $(BENCH_DIR)/install-$$1.txt > $$out 2>&1 || rc=1; \
	         cat $$out; grep '^road ' $$out >> $(BENCH_DIR)/road-rows.txt; grep '^row ' $(BENCH_DIR)/install-$$1.txt >> $(BENCH_DIR)/road-rows.txt; }; \
	roadrun mixed81 '300 mixed, 81 MB'; roadrun small1000 '1000 x 4 KB, 1 folder'; roadrun small10000 '10000 x 4 KB, 100 folders'; \
	echo; echo "the road users take beside the install stage of the same payload:"; cat $(BENCH_DIR)/road-rows.txt; \
	$(BUILD)/wine-run.sh $(BUILD)/bench/build_bench.exe '$(BENCH_WIN)\src' $(BENCH_ARGS) || rc=1; \
	$(BUILD)/wine-run.sh $(BUILD)/bench/uninstall_bench.exe $(BENCH_ARGS) || rc=1; \
	uptime; $(BUILD)/wine-run.sh --stop; exit $$rc

clean:
	rm -rf $(BUILD)

# --- fuzzing
# "make test" runs every fuzz target for a few seconds (CTest); "make fuzz"
# runs each for FUZZ_SECONDS (default 600), FUZZ_JOBS at a time, from fresh
# random numbers, and lists the inputs that found a fault.
PACKAGES += clang libclang-rt-14-dev zlib1g-dev
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
.PHONY: fuzz
fuzz: build
	$(BUILD)/wine-run.sh --setup
	tests/fuzz/run-all.sh $(BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS); rc=$$?; $(BUILD)/wine-run.sh --stop; exit $$rc

# make demo : set up what is missing, build, run the program's main job
# make test : set up what is missing, build, run every test
BUILD ?= build
JOBS  ?= $(shell nproc)
PACKAGES = wine wine32:i386 g++-mingw-w64-i686-posix libz-mingw-w64-dev xvfb x11-apps imagemagick cmake make

.PHONY: all deps configure build test demo clean
all: build

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO dpkg --add-architecture i386 && $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(BUILD)/wine-run.sh --setup
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure; rc=$$?; ./wine-run.sh --stop; exit $$rc

demo: build
	$(BUILD)/wine-run.sh --setup
	./tools/demo.sh $(BUILD); rc=$$?; $(BUILD)/wine-run.sh --stop; exit $$rc

clean:
	rm -rf $(BUILD)

# --- fuzzing
# "make test" runs every fuzz target for a few seconds (CTest); "make fuzz"
# runs each for FUZZ_SECONDS (default 600), FUZZ_JOBS at a time, from fresh
# random numbers, and lists the inputs that found a fault.
PACKAGES += clang libclang-rt-14-dev
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
.PHONY: fuzz
fuzz: build
	$(BUILD)/wine-run.sh --setup
	tests/fuzz/run-all.sh $(BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS); rc=$$?; $(BUILD)/wine-run.sh --stop; exit $$rc

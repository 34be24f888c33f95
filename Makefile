# make demo : set up what is missing, build, run the program's main job
# make test : set up what is missing, build, run every test
# make bench: set up what is missing, build, run both benchmarks (BENCH_DIR: the payload, BENCH_ARGS: their flags)
BUILD ?= build
JOBS  ?= $(shell nproc)
PACKAGES = wine wine32:i386 g++-mingw-w64-i686-posix libz-mingw-w64-dev xvfb x11-apps imagemagick cmake make

.PHONY: all deps configure build test demo bench clean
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

BENCH_DIR ?= $(BUILD)/bench-payload
BENCH_WIN = Z:$(subst /,\,$(abspath $(BENCH_DIR)))
bench: build
	$(BUILD)/wine-run.sh --setup
	mkdir -p $(BENCH_DIR)
	uptime
	$(BUILD)/wine-run.sh $(BUILD)/bench/archive_bench.exe '$(BENCH_WIN)\src' '$(BENCH_WIN)\files.1' $(BENCH_ARGS); rc=$$?; \
	$(BUILD)/wine-run.sh $(BUILD)/bench/install_bench.exe '$(BENCH_WIN)\src' $(BENCH_ARGS) || rc=1; \
	uptime; $(BUILD)/wine-run.sh --stop; exit $$rc

clean:
	rm -rf $(BUILD)

# The README's commands. Every target bootstraps first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR   ?= build
JOBS        ?= 2
FUZZ_SECONDS ?= 60
CMAKE_COMMON = -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_DIR ?= $(HOME)/.cache/ccache

.PHONY: bootstrap build run test bench fuzz asan install clean

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_BENCH=OFF
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "No display found; start the program under a virtual one: xvfb-run -a $(BUILD_DIR)/src/app/dazivevud"; \
	else \
	    $(BUILD_DIR)/src/app/dazivevud; \
	fi

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) --timeout 300

bench: bootstrap
	cmake -S . -B build-bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DDZ_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bench/*/bench_*; do \
	    echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; \
	done

asan: bootstrap
	cmake -S . -B build-asan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DDZ_CORE_ONLY=ON -DDZ_SANITIZE=ON
	cmake --build build-asan -j$(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j$(JOBS) --timeout 600

fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DDZ_CORE_ONLY=ON -DDZ_FUZZ=ON -DDZ_WERROR=OFF
	cmake --build build-fuzz -j$(JOBS)
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf build build-bench build-asan build-fuzz

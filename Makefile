# The README's commands. Every target bootstraps first, so a fresh Debian 12 machine needs nothing else.
BUILD_DIR   ?= build
JOBS        ?= 2
FUZZ_SECONDS ?= 60
CMAKE_COMMON = -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_DIR ?= $(HOME)/.cache/ccache

.PHONY: bootstrap build run test bench sanitize-build fuzz asan install clean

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

bench:
	@scripts/bootstrap --bench
	cmake -S . -B build-bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DDZ_BENCH=ON
	cmake --build build-bench -j$(JOBS)
	@for b in build-bench/bench/*/bench_*; do \
	    [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	    echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; \
	done

# The sanitizer build serves both the core's tests and the fuzzers (clang, ASan, UBSan, coverage).
SANITIZE_DIR = build-sanitize
sanitize-build: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DDZ_CORE_ONLY=ON -DDZ_SANITIZE=ON -DDZ_FUZZ=ON -DDZ_WERROR=OFF
	cmake --build $(SANITIZE_DIR) -j$(JOBS)

asan: sanitize-build
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS) --timeout 600

fuzz: sanitize-build
	scripts/run-fuzzers $(SANITIZE_DIR) $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD_DIR) --strip

clean:
	rm -rf build build-bench build-sanitize

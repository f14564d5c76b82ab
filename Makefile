# Set-up and everyday commands. `make run` plays the demo, `make test` runs every test.
# Debian 12 packages: what building and running the program needs, what the tests,
# benchmarks and packaging checks add, and what the WebAssembly build adds.
RUN_PACKAGES := g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libopenmpt-dev \
                fonts-liberation2 libpng-dev
TEST_PACKAGES := libgtest-dev libbenchmark-dev xvfb xauth xdotool ffmpeg openmpt123 sox imagemagick \
                 desktop-file-utils man-db
WEB_PACKAGES :=
PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES) $(WEB_PACKAGES)
BUILD := build
ASAN_BUILD := build-asan
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CTEST_FLAGS := --output-on-failure -j $(JOBS) --timeout 900

.PHONY: deps deps-run build run test test-plain test-asan bench clean

# Installs whichever of the listed packages are missing (quick when all are there).
install_missing = @missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "installing:" $$missing; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps:
	$(call install_missing,$(PACKAGES))

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRELO_SANITIZE=ON \
		-DMIRELO_RANGECHECK=ON -DMIRELO_TESTS=ON -DMIRELO_BENCHMARKS=OFF -DMIRELO_PORTABLE=ON

# The tests must be on, also in a folder that `make run` configured before GoogleTest was there.
build: deps $(BUILD)/build.ninja
	@grep -q '^MIRELO_TESTS:STRING=ON$$' $(BUILD)/CMakeCache.txt || cmake $(BUILD) -DMIRELO_TESTS=ON -DMIRELO_BENCHMARKS=ON
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target mirelo
	./$(BUILD)/mirelo $(ARGS)

test: test-plain test-asan

test-plain: build
	cd $(BUILD) && ctest $(CTEST_FLAGS)

# A sanitizer report aborts the program (no recovery), which fails its test.
# The sanitized tree also compiles the portable fallbacks instead of the SSE2 blocks.
test-asan: deps $(ASAN_BUILD)/build.ninja
	@grep -q '^MIRELO_PORTABLE:BOOL=ON$$' $(ASAN_BUILD)/CMakeCache.txt || cmake $(ASAN_BUILD) -DMIRELO_PORTABLE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest $(CTEST_FLAGS)

bench: build
	for b in $(BUILD)/bench_*; do $$b --benchmark_min_time=0.2; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
-include web/web.mk

# Front door: `make run` builds and starts the game, `make test` builds,
# checks the layers (scripts/check-layers.sh) and runs every test. Both
# install missing Debian packages first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all setup build run test asan tsan clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh $(BUILD) $(CMAKE_FLAGS)

run: build
	@mkdir -p $(BUILD)/run && cd $(BUILD)/run && ../quillomir

test: build
	@scripts/check-layers.sh
	@scripts/test.sh $(BUILD)

asan: setup
	@scripts/build.sh build-asan -DQUILL_SANITIZE=ON -DQUILL_BENCH=OFF $(CMAKE_FLAGS)
	@scripts/test.sh build-asan

# Every test under ThreadSanitizer: the worker pool, the loader, the music,
# sample and mixer threads, the network tests and the rest (it is quick).
tsan: setup
	@scripts/build.sh build-tsan -DQUILL_TSAN=ON -DQUILL_BENCH=OFF $(CMAKE_FLAGS)
	@scripts/test.sh build-tsan

clean:
	rm -rf build build-asan build-tsan build-fuzz

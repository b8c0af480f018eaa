# Set-up, build and test on Debian 12. Every target installs what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test test-asan windows test-windows fuzz bench package package-windows check-package format clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Starts the plate in sample/, which holds an owner list, so a new user sees it work.
run: build
	cd sample && ../$(BUILD)/plaqo

test: build
	bash tools/run-tests.sh $(BUILD)

test-asan: deps
	bash tools/install-deps.sh --sanitize
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLAQO_SANITIZE=ON
	cmake --build $(ASAN_BUILD)
	ASAN_OPTIONS=detect_leaks=0 bash tools/run-tests.sh $(ASAN_BUILD)

# libFuzzer over the owner list reading and the settings store's reading, for a bounded time.
fuzz: deps
	bash tools/install-deps.sh --sanitize
	bash tools/fuzz.sh

# The whole program cross-built for Windows against Qt for MinGW-w64: build-windows/plaqo.exe
# with everything it needs to run beside it.
windows: deps
	bash tools/install-deps.sh --windows
	bash tools/build-windows.sh

# The Qt-free core, the Qt tests and the real program under Wine.
test-windows: deps
	bash tools/install-deps.sh --windows
	bash tools/wine-tests.sh

# build-windows/plaqo-1.1.0.1-win64.zip and the per-user installer plaqo-1.1.0.1-setup.exe,
# installed and uninstalled under Wine.
package-windows: deps
	bash tools/install-deps.sh --windows
	bash tools/package-windows.sh

package: build
	bash tools/install-deps.sh --package
	cmake --build $(BUILD) --target package

# Builds the package, then checks it (lintian included), installs it, starts the plate and
# removes it again.
check-package: package
	bash tools/check-package.sh $(BUILD)

bench: build
	bash bench/run.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

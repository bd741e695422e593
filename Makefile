# One command per task; each installs what it needs first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 600

.PHONY: all deps run build test bench fuzz soak package windows clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tallyfern

run: build
	build/release/src/tallyfern

test: deps
	scripts/check-format
	scripts/check-layers
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) --timeout 600
	scripts/run-fuzz 60
	JOBS=$(JOBS) scripts/windows-test

bench: deps
	scripts/install-deps --bench
	cmake --preset release -DTALLYFERN_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	scripts/run-bench

fuzz: deps
	scripts/run-fuzz $(FUZZ_SECONDS)

soak: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	TALLYFERN_SOAK=1 ctest --preset asan -j $(JOBS) --timeout 7200

# The package holds the program and its tools: the benchmarks are left out of its build.
package: deps
	scripts/install-deps --package
	cmake --preset release -DTALLYFERN_BUILD_BENCH=OFF
	cmake --build --preset release -j $(JOBS)
	cd build/release && cpack -G DEB
	lintian --info build/release/tallyfern_*.deb

# Windows x64, cross-built with MinGW: build/mingw/tallyfern-*-win64.zip and .exe (the installer).
windows: deps
	JOBS=$(JOBS) scripts/windows-build

clean:
	rm -rf build

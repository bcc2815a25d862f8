# Entry points: `make run` sets everything up, builds and starts Kelvo; `make test`
# builds and runs the tests.
# The helpers below are what it and .ci/run are made of.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
BENCH_DIR ?= build-bench
PACKAGE_DIR ?= build-package
WINDOWS_DIR ?= build-windows
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 45

.PHONY: deps build run test sanitize-test tsan-test fuzz bench package package-test format \
	windows windows-test windows-package

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/kelvo

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=ON -DKELVO_WERROR=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

# The worker and the batch driver under ThreadSanitizer: conversions side by side.
tsan-test: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TSAN=ON -DKELVO_WERROR=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target kelvo_core_tests kelvo_platform_tests kelvo_png_tests \
		kelvo_png_engines_tests kelvo_png_refused_engine_tests kelvo_bitmap_tests
	cd $(TSAN_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" \
		ctest --output-on-failure -j $(JOBS) \
		-R '^(ConverterThread|ConversionPool|BatchDriver|Thread|SegmentDeflater|RefusedEngine|BitmapThreads)[.]|^RowDeflater[.]Workers|^WriterOracle[.]ImageData'

# Every libFuzzer target for FUZZ_SECONDS on its seed corpus.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON -DKELVO_APP_UI=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# Micro-benchmarks on real pictures (bench/fetch-pictures); each JSON report is
# summarised as ratios against the peers measured in the same run. The
# whole-program comparison is bench/compare/compare.sh, run by hand.
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DKELVO_BENCH=ON -DKELVO_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/fetch-pictures $(BENCH_DIR)/pictures
	for b in $$(find $(BENCH_DIR)/bench/micro -maxdepth 1 -type f -name "bench_*" -perm -u+x); do \
	    KELVO_BENCH_PICTURES=$(BENCH_DIR)/pictures $$b --benchmark_repetitions=3 \
	        --benchmark_out_format=json --benchmark_out=$$b.json || exit 1; \
	    bench/micro/ratios.py $$b.json; \
	done

# The Debian package kelvo_<version>_<arch>.deb in the project's root: a
# Release build for /usr with Debian's hardening flags, packed by CPack.
package: deps
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF \
		-DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	rm -f $(PACKAGE_DIR)/kelvo_*.deb
	cd $(PACKAGE_DIR) && cpack -G DEB
	rm -f kelvo_*.deb
	cp $(PACKAGE_DIR)/kelvo_*.deb .

# The package checked: lintian, its control fields, its files extracted into a
# scratch root, a conversion with the extracted kelvo-convert. With
# PACKAGE_INSTALL=1 (as root) also installed with apt, used and removed again.
package-test: package
	tests/dist/check_package.sh $(PACKAGE_DIR)/kelvo_*.deb $(if $(filter 1,$(PACKAGE_INSTALL)),--install)

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

# Kelvo for 64-bit Windows, cross-built with mingw-w64 into $(WINDOWS_DIR); its
# tests run through Wine in a prefix of the build's own.
WINE_ENV = WINEPREFIX=$(CURDIR)/$(WINDOWS_DIR)/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

windows: deps
	cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_WERROR=ON \
		-DKELVO_LINUX_BUILD_DIR=$(CURDIR)/$(BUILD_DIR)
	$(WINE_ENV) cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The portable zip kelvo-<version>-windows-x86_64.zip and the installer
# kelvo-<version>-windows-x86_64.exe, in the project's root.
windows-package: windows
	cmake --build $(WINDOWS_DIR) --target kelvo_windows_packages
	rm -f kelvo-*-windows-x86_64.zip kelvo-*-windows-x86_64.exe
	cp $(WINDOWS_DIR)/kelvo-*-windows-x86_64.zip $(WINDOWS_DIR)/kelvo-*-windows-x86_64.exe .

# The prefix is made once, before tests side by side would each start making
# it; its server stays a minute after the last program, so that each test's
# start is quick. kelvo-convert.exe is compared with the Linux build's, and the
# packages are installed and removed in a scratch prefix of their own. Wine
# itself now and then fails to start one of the ~500 test programs, so a
# failed test gets a second run; a fault of ours fails both.
windows-test: build windows-package
	$(WINE_ENV) sh -c 'wineserver -p60 || true; wineboot -i' </dev/null >/dev/null 2>&1 || true
	cd $(WINDOWS_DIR) && $(WINE_ENV) ctest --output-on-failure --repeat until-pass:2 -j $(JOBS)

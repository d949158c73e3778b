# Thin front end over the CMake presets. Each target first installs missing Debian packages.
PKGS := $(shell grep -v '^\s*\#' debian-packages.txt)
DEMO := demo/game

.PHONY: deps run test quick asan fuzz clean
.PHONY: deps-windows test-windows
WIN_PKGS := $(shell grep -v '^\s*\#' debian-windows-packages.txt)
WIN_PREFIX := $(CURDIR)/build-windows/wine-prefix

deps:
	@missing=$$(for p in $(PKGS); do dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "Missing Debian packages. Install them with:"; \
	  echo "  sudo apt-get install $$missing"; exit 1; \
	fi

# The same for the Windows build's packages (debian-windows-packages.txt).
deps-windows:
	@missing=$$(for p in $(WIN_PKGS); do dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "Missing Debian packages. Install them with:"; \
	  echo "  sudo apt-get install --no-install-recommends $$missing"; exit 1; \
	fi

# Builds bh_setup and starts it in a ready demo game folder (screen library, no configuration yet).
run: deps
	cmake --preset dev
	cmake --build --preset dev
	sh demo/prepare.sh build $(DEMO)
	cd $(DEMO) && ../../build/bh_setup

# Builds everything and runs every test, the bounded fuzzing runs included.
test: deps
	cmake --workflow --preset dev
	cmake --workflow --preset fuzz

# Cross-builds bh_setup.exe, trophix.exe and slbtool.exe with mingw-w64 (build-windows),
# runs their tests under wine, then the Linux-side tests that drive them under wine
# (bh_setup.exe in a terminal emulator, trophix.exe byte for byte beside trophix). wine's
# prefix lives in build-windows; one wineserver is kept up for the whole run (else every
# program start costs seconds) and stopped however the run ends. wineboot starts the
# prefix's background services first, so that they do not hold the build's or the tests'
# output pipes open (ninja and ctest would wait for them for ever).
test-windows: deps deps-windows
	@mkdir -p $(WIN_PREFIX)
	WINEPREFIX=$(WIN_PREFIX) WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' sh -ec '\
	  wineserver -p 2>/dev/null || true; trap "wineserver -k 2>/dev/null || true" EXIT; trap "exit 130" INT TERM HUP; \
	  wineboot -u </dev/null >/dev/null 2>&1; \
	  cmake --workflow --preset windows; \
	  cmake --preset dev; \
	  cmake --build --preset dev -j 2 --target trophix trophix_windows_tests setup_wine_tests platform_wine_tests; \
	  ctest --preset windows-wine'

# The fast in-memory tests only.
quick: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset quick

# The fuzz targets under libFuzzer (clang), each for a bounded time.
fuzz: deps
	cmake --workflow --preset fuzz

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake --workflow --preset asan

clean:
	rm -rf build build-asan build-fuzz $(DEMO)
	rm -rf build-windows

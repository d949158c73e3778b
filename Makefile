# Thin front end over the CMake presets. Plain `make` builds the three programs and
# BRIMVALE.SLB (build-programs/) and installs nothing; the other targets first install the
# Debian packages they need that are missing (as root; otherwise they print the command).
BUILD_PACKAGES := debian-build-packages.txt
TEST_PACKAGES := debian-test-packages.txt
PACKAGING_PACKAGES := debian-packaging-packages.txt
DEMO := demo/game

WINDOWS_PACKAGES := debian-windows-packages.txt
WIN_PREFIX := $(CURDIR)/build-windows/wine-prefix

.PHONY: all deps test-deps package-deps windows-deps run install test quick asan fuzz package package-check test-windows package-windows package-windows-check clean

# $(call install-packages,LIST...): installs the Debian packages named in the lists (one a
# line, # starts a comment) that are not installed yet.
define install-packages
	@lists="$(1)"; \
	missing=$$(for p in $$(sed 's/#.*//' $$lists); do \
	  dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -z "$$missing" ]; then echo "Debian packages of $$lists: all installed."; exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "Missing Debian packages (from $$lists). Install them with:"; \
	  echo "  sudo apt-get install" $$missing; exit 1; \
	fi
endef

# The programs: build-programs/trophix, bh_setup, slbtool and BRIMVALE.SLB.
all:
	cmake --preset programs
	cmake --build --preset programs

deps:
	$(call install-packages,$(BUILD_PACKAGES))

test-deps:
	$(call install-packages,$(BUILD_PACKAGES) $(TEST_PACKAGES))

package-deps:
	$(call install-packages,$(BUILD_PACKAGES) $(PACKAGING_PACKAGES))

windows-deps:
	$(call install-packages,$(BUILD_PACKAGES) $(TEST_PACKAGES) $(WINDOWS_PACKAGES))

# Builds bh_setup and starts it in a demo game folder (a screen library, no configuration yet).
run: deps all
	sh demo/prepare.sh build-programs $(DEMO)
	cd $(DEMO) && ../../build-programs/bh_setup

# Installs the programs under /usr/local (DESTDIR=... stages them elsewhere).
install: all
	cmake --install build-programs

# Builds everything and runs every test; the fuzz targets replay their kept corpus. The
# bounded fuzzing runs are `make fuzz` (CI runs both). The dev test preset runs four tests at
# once: most of the long ones wait on the programs they drive (a notice stays three
# seconds), not on the processor.
test: test-deps
	cmake --workflow --preset dev

# $(call with-wine,COMMANDS): runs the shell COMMANDS with wine's prefix in build-windows and
# one wineserver kept up for the whole run (else every program start costs seconds), stopped
# however the run ends. wineboot starts the prefix's background services first, so that
# they do not hold the build's or the tests' output pipes open (ninja and ctest would wait
# for them for ever).
define with-wine
	@mkdir -p $(WIN_PREFIX)
	WINEPREFIX=$(WIN_PREFIX) WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' sh -ec '\
	  wineserver -p 2>/dev/null || true; trap "wineserver -k 2>/dev/null || true" EXIT; trap "exit 130" INT TERM HUP; \
	  wineboot -u </dev/null >/dev/null 2>&1; \
	  $(1)'
endef

# Cross-builds bh_setup.exe, trophix.exe and slbtool.exe with mingw-w64 (build-windows),
# runs their tests under wine, then the Linux-side tests that drive them under wine
# (bh_setup.exe in a terminal emulator, trophix.exe byte for byte beside trophix).
test-windows: windows-deps
	$(call with-wine,\
	  cmake --workflow --preset windows; \
	  cmake --preset dev; \
	  cmake --build --preset dev -j 2 --target trophix slbtool trophix_windows_tests slbtool_windows_tests setup_wine_tests windows_console_wine_tests; \
	  ctest --preset windows-wine)

# The Windows zip build-windows/brimvale-tools-<version>-win64.zip (cmake/WindowsPackage.cmake):
# the three programs cross-built and stripped, BRIMVALE.SLB beside them (compiled by
# slbtool.exe under wine), the screen sources, README.txt, the licence and the documentation
# as HTML and text.
package-windows: windows-deps
	$(call with-wine,\
	  cmake --preset windows; \
	  cmake --build --preset windows --target trophix bh_setup slbtool screen_library windows_docs; \
	  cd build-windows && cpack)

# The zip checked as a sysop gets it (packaging/windows/check-zip.sh): unpacked into a folder
# with blanks in its name, the programs run from there under wine, bh_setup.exe's typical
# run taking the library beside it.
package-windows-check: package-windows
	$(call with-wine,\
	  cmake --preset dev; \
	  cmake --build --preset dev -j 2 --target setup_wine_tests; \
	  sh packaging/windows/check-zip.sh build-windows build)

# The fast in-memory tests only.
quick: test-deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset quick

# The fuzz targets under libFuzzer (clang), each for a bounded time.
fuzz: test-deps
	cmake --workflow --preset fuzz

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
asan: test-deps
	cmake --workflow --preset asan

# The Debian package build-package/brimvale-tools_<version>_<arch>.deb: dpkg-buildpackage
# on debian/, in a copy of the tree inside build-package (its outputs go beside the tree
# it builds).
package: package-deps
	sh packaging/build-package.sh build-package

# The package checked: lintian (any error or warning fails), Depends, its files, and its
# programs run from an unpacked copy (as root also installed with apt and purged again).
package-check: package
	sh packaging/check-package.sh build-package/brimvale-tools_*.deb

clean:
	rm -rf build build-asan build-fuzz build-programs build-package build-windows $(DEMO)

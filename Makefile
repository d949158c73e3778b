# Thin front end over the CMake presets. Each target first installs missing Debian packages.
PKGS := $(shell grep -v '^\s*\#' debian-packages.txt)
DEMO := demo/game

.PHONY: deps run test quick asan fuzz clean

deps:
	@missing=$$(for p in $(PKGS); do dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	else \
	  echo "Missing Debian packages. Install them with:"; \
	  echo "  sudo apt-get install $$missing"; exit 1; \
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

# Set-up and everyday commands. Every target installs what is missing first: `make run`
# only what the program needs (packaging/debian-packages.txt, without recommendations) and
# builds only the program; the tests, benchmarks and checks add
# packaging/debian-test-packages.txt (also without recommendations) and build everything.
JOBS ?= $(shell nproc)
listed = $(shell grep -h -v -e '^\#' -e '^$$' $(1) | sort -u)
PACKAGES := $(call listed,packaging/debian-packages.txt)
TEST_PACKAGES := $(call listed,packaging/debian-packages.txt packaging/debian-test-packages.txt)

# $(call install,APT-OPTIONS,PACKAGES): installs those not installed yet, through sudo
# when not root; without sudo, says how to do it as root.
define install
	@missing=$$(for p in $(2); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		if [ "$$(id -u)" = 0 ]; then sudo=; \
		elif command -v sudo >/dev/null; then sudo=sudo; \
		else echo "Missing Debian packages and no sudo: as root, run: apt-get install" $(1) $$missing; exit 1; fi; \
		echo "Installing:" $$missing; \
		$$sudo apt-get update -qq && \
		$$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(1) $$missing; \
	fi
endef

.PHONY: deps deps-test program build run test bench-build bench bench-long fuzz check-asan check-tsan check-clang check-format screenshots clean

deps:
	$(call install,--no-install-recommends,$(PACKAGES))

deps-test:
	$(call install,--no-install-recommends,$(TEST_PACKAGES))

program: deps
	cmake --preset default -DQUORVANE_TESTS=OFF
	cmake --build --preset default -j $(JOBS) --target quorvane

# CMAKE_ARGS adds configure options (CI passes -DQUORVANE_WERROR=ON).
CMAKE_ARGS ?=

build: deps-test
	cmake --preset default -DQUORVANE_TESTS=ON $(CMAKE_ARGS)
	cmake --build --preset default -j $(JOBS)

run: program
	./build/src/app/quorvane

test: build
	ctest --preset default -j $(JOBS)

# `make bench` prints each program's main figures in about a quarter of an hour; `make
# bench-long` adds the soaks and the runs with every core busy or over a simulated week (see
# bench/run-all.sh).
bench-build: deps-test
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

bench: bench-build
	./build-release/bench/run-all.sh quick

bench-long: bench-build
	./build-release/bench/run-all.sh long

# The fuzz targets (clang, libFuzzer), each run for FUZZ_SECONDS; by hand, never by `make test`.
FUZZ_SECONDS ?= 60
fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./build-fuzz/fuzz/run-fuzz.sh

# The sanitizer builds take the compiler from CXX (`make check-asan CXX=clang++`); each
# compiler gets a build folder of its own, as a CMake cache holds one compiler.
SANITIZE_SUFFIX := $(if $(filter clang%,$(notdir $(CXX))),-clang)

check-asan: deps-test
	cmake --preset asan -B build-asan$(SANITIZE_SUFFIX) -DCMAKE_CXX_COMPILER=$(CXX)
	cmake --build build-asan$(SANITIZE_SUFFIX) -j $(JOBS)
	ctest --preset asan --test-dir build-asan$(SANITIZE_SUFFIX) -j $(JOBS)

check-tsan: deps-test
	cmake --preset tsan -B build-tsan$(SANITIZE_SUFFIX) -DCMAKE_CXX_COMPILER=$(CXX)
	cmake --build build-tsan$(SANITIZE_SUFFIX) -j $(JOBS)
	ctest --preset tsan --test-dir build-tsan$(SANITIZE_SUFFIX) -j $(JOBS)

# The program built with clang as well (tests off), so code that only GCC takes shows at once.
check-clang: deps-test
	cmake --preset default -B build-clang -DQUORVANE_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	cmake --build build-clang -j $(JOBS)

# Every C++ file as .clang-format lays it out.
check-format: deps-test
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

screenshots: build
	QUORVANE_SCREENSHOTS=$(CURDIR)/build/screenshots ctest --preset default -L screens

clean:
	rm -rf build build-release build-clang build-asan build-tsan build-asan-clang build-tsan-clang build-fuzz

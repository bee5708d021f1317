# Everyday commands. `make` builds the program, `make run` starts it in the
# terminal, `make test` builds with the tests and runs them, `make lint` checks
# formatting and runs clang-tidy, `make install` installs the program and its
# manual page (under PREFIX, /usr/local unless given; DESTDIR is honoured) and
# `make uninstall` removes what it installed, `make package` builds the Debian
# package build/sucet_<version>_<arch>.deb and `make check-package` checks it,
# `make test-asan` runs the tests under the sanitizers, `make fuzz` runs the
# fuzz targets, `make bench` runs the benchmarks. `make build`, `run`, `install`
# and `package` need only a C++ compiler, CMake and make (and debhelper for the
# package); the tests need GoogleTest as well.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?=

# How many compilers a build runs at once: N when make is called as
# `make -jN`, else CMAKE_BUILD_PARALLEL_LEVEL, else one per core. The targets
# themselves run one after the other, since they share build folders.
JOBS = $(or $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS))),$(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc))
.NOTPARALLEL:
# A build runs a make of its own with that many jobs, apart from this one's.
CMAKE_BUILD = env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build

.PHONY: build run test test-asan fuzz lint install uninstall package check-package bench \
	bench-build clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	$(CMAKE_BUILD) $(BUILD) --target sucet --parallel $(JOBS)

run: build
	./$(BUILD)/sucet

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	$(CMAKE_BUILD) $(BUILD) --parallel $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)

lint:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	tools/lint $(BUILD) $(JOBS)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Removes the files that the last `make install` put in place, as CMake listed
# them in $(BUILD)/install_manifest.txt (under their PREFIX); a DESTDIR given
# to `make install` must be given again.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -r -d '\n' rm -f --
	rm -f $(BUILD)/install_manifest.txt

# The Debian package, built by dpkg-buildpackage (binary only, unsigned) from
# a copy of the sources in $(BUILD)/package/sucet, since it writes what it
# makes into the folder above the sources: its .buildinfo, .changes and debug
# symbols stay in $(BUILD)/package, the package itself is copied to $(BUILD).
PACKAGE_DIR = $(abspath $(BUILD))/package
PACKAGE_SOURCES = CMakeLists.txt LICENSE debian doc src

package:
	rm -rf $(PACKAGE_DIR)
	mkdir -p $(PACKAGE_DIR)/sucet
	cp -R $(PACKAGE_SOURCES) $(PACKAGE_DIR)/sucet/
	cd $(PACKAGE_DIR)/sucet && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
		dpkg-buildpackage --build=binary --no-sign --jobs=$(JOBS)
	cp $(PACKAGE_DIR)/sucet_*.deb $(BUILD)/

# lintian on the package, and what the program does once installed from it,
# against the program that `make build` makes; then the same package built
# again from a clone of this repository in another folder must come out the
# same byte for byte.
check-package: build package
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tests/release/check_release.sh package $(CURDIR) $(BUILD)
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tests/release/check_release.sh reproducible $(CURDIR) $(BUILD)

# The whole test suite on a build checked by AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own; the comparisons
# with the reference, many times slower there, try fewer inputs of the same
# kinds (SUCET_QUICK).
test-asan:
	SUCET_QUICK=1 $(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DSUCET_SANITIZE=ON $(CMAKE_FLAGS)"

# Each fuzz target for FUZZ_SECONDS, starting from its checked-in corpus
# (fuzz/corpus/TARGET); new inputs go to build-fuzz/corpus/TARGET, and an
# input that fails a check is saved as build-fuzz/crash-*.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS ?= -verbosity=0 -print_final_stats=1
FUZZ_TARGETS = read_number search

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DBUILD_TESTING=OFF -DSUCET_FUZZ=ON
	$(CMAKE_BUILD) $(FUZZ_BUILD) --parallel $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$target && \
		./$(FUZZ_BUILD)/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=60 $(FUZZ_FLAGS) \
			-artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
			|| exit 1; \
	done

# The benchmarks, in a build directory of their own: the search alone on each
# family (Google Benchmark), then the whole program beside the reference built as
# a program, at doubling sizes, and the goal table.
BENCH_BUILD ?= build-bench
BENCH_FLAGS ?= --benchmark_min_time=0.2

bench-build:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSUCET_BENCH=ON
	$(CMAKE_BUILD) $(BENCH_BUILD) --parallel $(JOBS)

bench: bench-build
	./$(BENCH_BUILD)/bench/search_bench $(BENCH_FLAGS)
	bench/compare_programs.sh $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD) $(BENCH_BUILD)

# Everyday commands. `make` builds the program, `make run` starts it in the
# terminal, `make test` builds with the tests and runs them, `make lint` checks
# formatting and runs clang-tidy, `make install` installs the program and its
# manual page (under PREFIX, /usr/local unless given; DESTDIR is honoured),
# `make package` builds the Debian package build/sucet_<version>_<arch>.deb.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?=

.PHONY: build run test lint install package clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target sucet -j

run: build
	./$(BUILD)/sucet

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j
	ctest --test-dir $(BUILD) --output-on-failure

lint:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	tools/lint $(BUILD)

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

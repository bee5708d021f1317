# Everyday commands. `make` builds the program, `make run` starts it in the
# terminal, `make test` builds with the tests and runs them.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: build run test clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target sucet -j

run: build
	./$(BUILD)/sucet

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j
	ctest --test-dir $(BUILD) --output-on-failure

clean:
	rm -rf $(BUILD)

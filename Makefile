# Everyday commands. `make` builds the program, `make run` starts it in the
# terminal, `make test` builds with the tests and runs them.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: build run test test-asan fuzz clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target sucet -j

run: build
	./$(BUILD)/sucet

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j
	ctest --test-dir $(BUILD) --output-on-failure

# The whole test suite on a build checked by AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DSUCET_SANITIZE=ON $(CMAKE_FLAGS)"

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
	cmake --build $(FUZZ_BUILD) -j --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$target && \
		./$(FUZZ_BUILD)/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=60 $(FUZZ_FLAGS) \
			-artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
			|| exit 1; \
	done

clean:
	rm -rf $(BUILD) build-asan $(FUZZ_BUILD)

// The cost of only reading the input: every line read with std::getline and
// scanned with the "%f" conversion, the numbers kept in a list. The benchmark
// script measures the program against this on its longest inputs.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main() {
    std::vector<float> numbers;
    std::string line;
    float number = 0.0F;
    while (std::getline(std::cin, line)) {
        if (std::sscanf(line.c_str(), "%f", &number) == 1) {
            numbers.push_back(number);
        }
    }
    std::cout << numbers.size() << std::endl;
    return 0;
}

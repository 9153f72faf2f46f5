#include <iostream>

int main() {
    std::cout << "durafin-cli 2.1\n";
    return 0;
}

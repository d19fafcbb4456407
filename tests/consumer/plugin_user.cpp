// A program that uses the library through the shared object alone.
#include <iostream>

#include "plugin.h"

int main() {
  std::cout << "the shared object's tap at (600, 300) reaches " << tapOnTheBedroom() << "\n";
}

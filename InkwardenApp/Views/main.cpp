#include "InkwardenApp/Views/InkwardenApp.h"

int main(int argc, char** argv) {
    inkwarden::InkwardenApp application;
    return application.run(argc, argv);
}

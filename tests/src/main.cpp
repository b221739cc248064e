#define CATCH_CONFIG_RUNNER
#include <catch2/catch.hpp>

#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
    try {
        Catch::Session session;
        const int commandLineResult = session.applyCommandLine(argc, argv);
        if (commandLineResult != 0) {
            return commandLineResult;
        }
        return session.run();
    } catch (const std::exception& error) {
        std::cerr << "Unhandled exception: " << error.what() << '\n';
        return 1;
    } catch (...) {
        return 1;
    }
}

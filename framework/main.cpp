/*
 * Runs the shared Application and returns its result as exit status.
 */
#include "framework/Application.h"

int main() {
    return Framework::Application::Instance().Run();
}

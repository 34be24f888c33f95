// The start-up and shut-down of the project's page modules, in their order.
#pragma once

// True once the page modules have registered their forms, at start-up.
extern const bool PageModulesStarted;

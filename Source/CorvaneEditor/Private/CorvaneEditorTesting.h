#pragma once

/**
 * Exports a step that lies below the cook entry points so that the module's tests and benchmarks can
 * reach it. No other module calls these, and none should start to: they are not the module's interface.
 */
#define CORVANEEDITOR_TESTING_API CORVANEEDITOR_API

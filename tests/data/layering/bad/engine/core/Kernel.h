/*
 * Lets the includes of core/Kernel.h resolve, adding no include itself.
 */
#pragma once
class Kernel {};

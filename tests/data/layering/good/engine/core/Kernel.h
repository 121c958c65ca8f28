/*
 * The bottom of this tree, which the scene header includes.
 */
#pragma once
class Kernel {};

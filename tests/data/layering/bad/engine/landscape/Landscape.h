#pragma once
// A terrain above the scene in the order.
class Landscape;

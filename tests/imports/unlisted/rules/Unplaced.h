#pragma once
// A folder of the program that nobody has placed among the layers.

// Keeps the simulator library non-empty before the first simulated device lands.

"""Device drivers written as smbus2 code is written; each differs from its smbus2 form only in
its import line."""

# The two commands of the README. Both install what they need on a fresh Debian 12
# machine (as root), build the dependencies once into ~/.cache/velmarok-deps, then build.
.PHONY: test demo build bench fuzz clean

test:
	@scripts/test.sh

demo:
	@scripts/demo.sh

build:
	@scripts/build.sh

bench:
	@scripts/bench.sh

fuzz:
	@scripts/fuzz.sh

clean:
	-@scripts/wine-run --stop
	rm -rf build

#!/bin/busybox sh
# The test host's first process, in the initramfs: loads the modules, mounts the machine's own
# file tree (read-only over 9p) with fresh kernel file systems over it, runs the job's script in
# a chroot there, leaves its output and status in the job's folder and powers off.
/bin/busybox --install -s /bin
export PATH=/bin

say() { echo "vorn-vm: $*" > /dev/console; }
# A step that fails ends the boot: reboot -f with QEMU's -no-reboot ends QEMU, and the host sees
# no status file, which it reports as the VM's failure with the console's end.
die() { say "$*"; sync; reboot -f; sleep 60; }

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

load() {
    module=$1
    shift
    insmod "/modules/$module.ko" "$@" || die "cannot load $module"
}
for module in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs \
              fscache 9pnet 9pnet_virtio 9p; do
    load "$module"
done

# The job's folder first: it says what else to load.
mkdir -p /job /newroot
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=none vornjob /job \
    || die "cannot mount the job's folder"
. /job/config

load i2c-dev
if [ -n "$STUB_CHIPS" ]; then
    load i2c-stub "chip_addr=$STUB_CHIPS"
fi
load fuse
load overlay
load cuse

# The root never changes while the VM runs: cache it.
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose,ro vornroot /newroot \
    || die "cannot mount the machine's root"
root=/newroot
mount -t proc proc $root/proc
mount -t sysfs sys $root/sys
mount -t devtmpfs dev $root/dev
mkdir -p $root/dev/pts $root/dev/shm
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts $root/dev/pts
rm -f $root/dev/ptmx
ln -s pts/ptmx $root/dev/ptmx
mount -t tmpfs -o mode=1777 shm $root/dev/shm
mount -t tmpfs -o mode=0755 run $root/run
# /tmp shows the machine's own (a build tree may live there) under a layer of the VM's own that
# takes every write.
mkdir -p /scratch
mount -t tmpfs -o mode=0755 scratch /scratch
mkdir -p /scratch/tmp /scratch/tmp-work
chmod 1777 /scratch/tmp
mount -t overlay -o lowerdir=$root/tmp,upperdir=/scratch/tmp,workdir=/scratch/tmp-work tmp $root/tmp \
    || die "cannot lay a writable /tmp over the machine's"
if [ -d $root/var/tmp ]; then
    mount -t tmpfs -o mode=1777 vartmp $root/var/tmp
fi
mkdir -p $root/run/vorn-vm
mount --move /job $root/run/vorn-vm || die "cannot move the job's folder"
ip link set lo up
hostname vorn-vm

say "running the job"
chroot $root /bin/sh /run/vorn-vm/run.sh < /dev/null \
    > $root/run/vorn-vm/stdout 2> $root/run/vorn-vm/stderr
echo $? > $root/run/vorn-vm/status.tmp
mv $root/run/vorn-vm/status.tmp $root/run/vorn-vm/status
sync
umount $root/run/vorn-vm
reboot -f

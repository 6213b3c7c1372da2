#!/usr/bin/env python3
"""Second reading of a signed test-network payment.

Reads one JSON file: {"raw_tx": hex, "utxos": [[txid, vout, value], ...],
"recipient": address, "amount": sats, "own_address": bech32, "pubkey": hex}.
Parses the BIP144 bytes, rebuilds every expected script from the addresses,
recomputes each input's BIP143 signature hash and verifies its ECDSA
signature over secp256k1, all without the wallet's code. Prints one JSON
line {"ok": true, "fee": .., "vsize": .., "txid": ..} or exits non-zero
with the reason.
"""
import hashlib
import json
import sys

# secp256k1
P = 2**256 - 2**32 - 977
N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
     0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def point_add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % P == 0:
        return None
    if a == b:
        slope = 3 * a[0] * a[0] * pow(2 * a[1], P - 2, P) % P
    else:
        slope = (b[1] - a[1]) * pow(b[0] - a[0], P - 2, P) % P
    x = (slope * slope - a[0] - b[0]) % P
    return (x, (slope * (a[0] - x) - a[1]) % P)


def point_mul(k, point):
    result = None
    while k:
        if k & 1:
            result = point_add(result, point)
        point = point_add(point, point)
        k >>= 1
    return result


def decompress(data):
    if len(data) != 33 or data[0] not in (2, 3):
        fail("public key is not 33 compressed bytes")
    x = int.from_bytes(data[1:], "big")
    y = pow((x * x * x + 7) % P, (P + 1) // 4, P)
    if (y * y - (x * x * x + 7)) % P:
        fail("public key is not on the curve")
    if y % 2 != data[0] % 2:
        y = P - y
    return (x, y)


def parse_strict_der(sig):
    # BIP66 rules, then low S.
    if len(sig) < 8 or len(sig) > 72 or sig[0] != 0x30 or sig[1] != len(sig) - 2:
        fail("signature is not a DER sequence")
    if sig[2] != 2:
        fail("r is not an integer")
    r_len = sig[3]
    r = sig[4:4 + r_len]
    if 5 + r_len >= len(sig) or sig[4 + r_len] != 2:
        fail("s is not an integer")
    s_len = sig[5 + r_len]
    s = sig[6 + r_len:]
    if len(s) != s_len or r_len == 0 or s_len == 0:
        fail("DER lengths do not add up")
    for part in (r, s):
        if part[0] & 0x80:
            fail("negative DER integer")
        if len(part) > 1 and part[0] == 0 and not part[1] & 0x80:
            fail("DER integer with a needless leading zero")
    r, s = int.from_bytes(r, "big"), int.from_bytes(s, "big")
    if not (0 < r < N and 0 < s < N):
        fail("r or s out of range")
    if s > N // 2:
        fail("high S")
    return r, s


def ecdsa_verify(public_point, digest, r, s):
    z = int.from_bytes(digest, "big")
    w = pow(s, N - 2, N)
    point = point_add(point_mul(z * w % N, G), point_mul(r * w % N, public_point))
    return point is not None and point[0] % N == r


def dsha(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def hash160(data):
    return hashlib.new("ripemd160", hashlib.sha256(data).digest()).digest()


# Addresses
CHARSET = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"
B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def bech32_polymod(values):
    gen = [0x3B6A57B2, 0x26508E6D, 0x1EA119FA, 0x3D4233DD, 0x2A1462B3]
    chk = 1
    for v in values:
        top = chk >> 25
        chk = (chk & 0x1FFFFFF) << 5 ^ v
        for i in range(5):
            chk ^= gen[i] if (top >> i) & 1 else 0
    return chk


def segwit_script(address):
    address = address.lower()
    hrp, data = address.rsplit("1", 1)
    values = [CHARSET.index(c) for c in data]
    const = bech32_polymod([ord(c) >> 5 for c in hrp] + [0] + [ord(c) & 31 for c in hrp] + values)
    version = values[0]
    if const != (1 if version == 0 else 0x2BC830A3):
        fail("bad checksum for " + address)
    acc, bits, program = 0, 0, []
    for v in values[1:-6]:
        acc = acc << 5 | v
        bits += 5
        while bits >= 8:
            bits -= 8
            program.append(acc >> bits & 0xFF)
    program = bytes(program)
    return hrp, bytes([0 if version == 0 else 0x50 + version, len(program)]) + program


def base58_script(address):
    n = 0
    for c in address:
        n = n * 58 + B58.index(c)
    raw = n.to_bytes(25, "big")
    if dsha(raw[:21])[:4] != raw[21:]:
        fail("bad base58 checksum")
    version, body = raw[0], raw[1:21]
    if version in (0x00, 0x6F):
        return bytes([0x76, 0xA9, 0x14]) + body + bytes([0x88, 0xAC])
    return bytes([0xA9, 0x14]) + body + bytes([0x87])


def address_script(address):
    if address.lower().startswith(("tb1", "bc1")):
        return segwit_script(address)[1]
    return base58_script(address)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            fail("transaction cut short")
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def u32(self):
        return int.from_bytes(self.take(4), "little")

    def u64(self):
        return int.from_bytes(self.take(8), "little")

    def size(self):
        first = self.take(1)[0]
        if first < 0xFD:
            return first
        return int.from_bytes(self.take({0xFD: 2, 0xFE: 4, 0xFF: 8}[first]), "little")


def fail(reason):
    print(json.dumps({"ok": False, "reason": reason}))
    sys.exit(1)


def main():
    case = json.load(open(sys.argv[1]))
    raw = bytes.fromhex(case["raw_tx"])
    if case["raw_tx"] != raw.hex():
        fail("raw_tx is not lowercase hex")
    r = Reader(raw)
    version = r.u32()
    if r.take(2) != b"\x00\x01":
        fail("no segwit marker and flag")
    inputs = []
    for _ in range(r.size()):
        txid = r.take(32)
        vout = r.u32()
        script_sig = r.take(r.size())
        sequence = r.u32()
        inputs.append((txid, vout, script_sig, sequence))
    outputs = []
    for _ in range(r.size()):
        value = r.u64()
        outputs.append((value, r.take(r.size())))
    outputs_end = r.at
    witnesses = []
    for _ in inputs:
        witnesses.append([r.take(r.size()) for _ in range(r.size())])
    lock_time = r.u32()
    if r.at != len(raw):
        fail("bytes after the lock time")

    if version != 2 or lock_time != 0:
        fail("version or lock time")
    utxos = case["utxos"]
    if len(inputs) != len(utxos):
        fail("input count")
    for (txid, vout, script_sig, sequence), (want_txid, want_vout, _) in zip(inputs, utxos):
        if txid[::-1].hex() != want_txid.lower() or vout != want_vout:
            fail("outpoint differs")
        if script_sig or sequence != 0xFFFFFFFF:
            fail("script or sequence")

    own_hrp, own_script = segwit_script(case["own_address"])
    if own_hrp != "tb":
        fail("own address is not a test-network one")
    if outputs[0] != (case["amount"], address_script(case["recipient"])):
        fail("payment output differs")
    if len(outputs) == 2 and outputs[1][1] != own_script:
        fail("change does not return to the own address")
    if len(outputs) not in (1, 2):
        fail("output count")

    # BIP143, hash type ALL.
    prevouts = b"".join(t + v.to_bytes(4, "little") for t, v, _, _ in inputs)
    sequences = b"".join(s.to_bytes(4, "little") for _, _, _, s in inputs)
    outs = b"".join(v.to_bytes(8, "little") + bytes([len(s)]) + s for v, s in outputs)
    pubkey = bytes.fromhex(case["pubkey"])
    pkh = hash160(pubkey)
    if own_script != b"\x00\x14" + pkh:
        fail("own address is not the key's")
    for (txid, vout, _, sequence), (_, _, value), witness in zip(inputs, utxos, witnesses):
        if len(witness) != 2 or witness[1] != pubkey:
            fail("witness is not [signature, public key]")
        sig = witness[0]
        if sig[-1] != 1:
            fail("hash type is not ALL")
        r_value, s_value = parse_strict_der(sig[:-1])
        script_code = bytes([0x19, 0x76, 0xA9, 0x14]) + pkh + bytes([0x88, 0xAC])
        preimage = (version.to_bytes(4, "little") + dsha(prevouts) + dsha(sequences) + txid +
                    vout.to_bytes(4, "little") + script_code + value.to_bytes(8, "little") +
                    sequence.to_bytes(4, "little") + dsha(outs) + lock_time.to_bytes(4, "little") +
                    (1).to_bytes(4, "little"))
        if not ecdsa_verify(decompress(pubkey), dsha(preimage), r_value, s_value):
            fail("signature does not verify")

    legacy = raw[:4] + raw[6:outputs_end] + raw[-4:]
    weight = 3 * len(legacy) + len(raw)
    fee = sum(v for _, _, v in utxos) - sum(v for v, _ in outputs)
    print(json.dumps({"ok": True, "fee": fee, "vsize": (weight + 3) // 4, "txid": dsha(legacy)[::-1].hex()}))


main()

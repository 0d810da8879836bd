// The page's sound on the browser's audio thread: plays the blocks of samples the page sends
// (rendered by the program from its copy of the tones, on the page's thread) in order, and
// asks for more while fewer than two blocks are held or on their way, so that the program's
// blocks are ready before they are due. When none has come in time it plays silence.
class BoxelTones extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = options.processorOptions.block;
    this.blocks = [];     // blocks received, the first one playing
    this.offset = 0;      // where the first block has got to
    this.held = 0;        // samples received and not yet played
    this.asked = 0;       // blocks asked for and not yet received
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.held += event.data.length;
      this.asked = Math.max(0, this.asked - 1);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let at = 0;
    while (at < out.length && this.blocks.length > 0) {
      const first = this.blocks[0];
      const count = Math.min(out.length - at, first.length - this.offset);
      out.set(first.subarray(this.offset, this.offset + count), at);
      at += count;
      this.offset += count;
      this.held -= count;
      if (this.offset === first.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, at);
    const wanted = Math.ceil((2 * this.block - this.held) / this.block) - this.asked;
    if (wanted > 0) {
      this.asked += wanted;
      this.port.postMessage(wanted);
    }
    return true;
  }
}

registerProcessor('boxel-tones', BoxelTones);

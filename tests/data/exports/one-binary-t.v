// one: 1 state in 1-bit codes on T flip-flops, written by tcoder-cli.
// y follows x and the state q; each rising edge of clk takes q to the next state,
// or with rst to the reset state. Where no row gives the next state q holds, an
// output no row sets is 0, and rows that overlap add up (or).
module one (
    input clk,
    input rst // synchronous, active high: to the reset state
);
    // The states' codes, q[0] a code's first character.
    localparam [0:0] S_a = 1'b0; // state 1, a, the reset state

    reg [0:0] q = S_a;
    reg [0:0] t; // the T flip-flops' inputs: the bits that toggle

    always @* begin
        t = 1'b0;
        case (q)
        S_a: begin
            // a a: nothing changes
        end
        default: ; // a code no state has
        endcase
    end

    always @(posedge clk)
        if (rst)
            q <= S_a;
        else
            q <= q ^ t;
endmodule
